// Reading the dialog form. Every field is bounded: a text by what its edit box
// can hold, a position by the entries of its list; a text is encoded into
// the board's code page here, before anything of it reaches the module.
#include "emulator/web/dialog_form.h"

#include "emulator/core/box_text.h"
#include "emulator/web/html.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace ventarw::web {

namespace {

std::int32_t item_number(const DialogItem& item) { return static_cast<std::int32_t>(item.id) - 1000; }

// Bytes a posted text may have: four per character of UTF-8 and a carriage
// return beside each line feed, for the box's limit in characters; or the
// text the module set, longer than the limit, posted back as shown (up to
// three bytes of UTF-8 for each of its own).
std::size_t text_bound(const DialogItem& item) {
  return std::max(std::size_t{item.limit} * 5, item.text.size() * 3) + 16;
}

std::vector<std::string> values_of(const FormFields& fields, const std::string& name) {
  std::vector<std::string> values;
  auto [first, last] = fields.equal_range(name);
  for (auto it = first; it != last; ++it) values.push_back(it->second);
  return values;
}

const std::string* value_of(const FormFields& fields, const std::string& name) {
  auto it = fields.find(name);
  return it == fields.end() ? nullptr : &it->second;
}

std::size_t parse_index(const std::string& text, std::size_t count, const std::string& field) {
  std::size_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value >= count)
    throw FormError("field " + field + " names no entry");
  return value;
}

// A posted text with its line breaks as the page has them (LF).
std::string with_lf(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i] == '\r' ? '\n' : text[i];
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

// One reading of a posted form.
struct Reading {
  const Dialog& dialog;
  const FormFields& fields;
  const CodePage& page;
  Answers& answers;
  RefusedTexts& refused;
};

// A box the caller left alone gives no answer: it keeps the text the module
// set, which is set text, not typed text, so the box's limit (what typing
// may add) does not cut it, and its bytes stay as they are.
void read_edit(Reading& r, std::size_t index) {
  const DialogItem& item = r.dialog.items()[index];
  const std::string field = control_field(index);
  const std::string* text = value_of(r.fields, field);
  if (text == nullptr) return;
  if (text->size() > text_bound(item)) throw FormError("field " + field + " is longer than its box takes");
  const bool one_line = holds_one_line(item);
  // A box of one line shows the module's text without its line breaks (a
  // one-line field holds none), so that text posted back is left alone too.
  std::string shown = page_text(r.page.decode(item.text));
  if (one_line) std::erase(shown, '\n');
  if (with_lf(*text) == shown) return;
  // Checked before anything is dropped: a NUL is refused, not lost.
  if (std::string refusal = text_refusal(*text, one_line); !refusal.empty()) {
    refusal[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(refusal[0])));
    r.refused.push_back({index, posted_text(*text), std::move(refusal), true});
    return;
  }
  std::string typed = posted_text(*text);
  try {
    r.answers.emplace_back(item_number(item), r.page.encode(typed));
  } catch (const CodePageError& e) {
    r.refused.push_back({index, std::move(typed), e.what()});
  }
}

void read_check(Reading& r, std::size_t index) {
  const DialogItem& item = r.dialog.items()[index];
  r.answers.emplace_back(item_number(item), value_of(r.fields, control_field(index)) != nullptr);
}

// List entries come back by position, and go on to the host so: of two
// equal entries the one chosen is the one selected.
void read_list(Reading& r, std::size_t index) {
  const DialogItem& item = r.dialog.items()[index];
  const std::string field = control_field(index);
  const std::size_t count = item.entries().size();
  EntryPositions chosen;
  if (item.is_multiple()) {
    const std::vector<std::string> values = values_of(r.fields, field);
    if (values.size() > count) throw FormError("field " + field + " names too many entries");
    for (const std::string& value : values) chosen.at.push_back(parse_index(value, count, field));
    r.answers.emplace_back(item_number(item), std::move(chosen));
    return;
  }
  const std::string* value = value_of(r.fields, field);
  // A drop-down list's empty choice and a list box with nothing chosen keep
  // the state they were built with: nothing selected.
  if (value == nullptr || value->empty()) return;
  chosen.at.push_back(parse_index(*value, count, field));
  r.answers.emplace_back(item_number(item), std::move(chosen));
}

// A radio group: the button chosen is checked (which unchecks the others of
// its group); with none chosen every button of the group is unchecked. The
// group is read once, at its first radio button.
void read_group(Reading& r, std::size_t index) {
  const Dialog& dialog = r.dialog;
  const FormFields& fields = r.fields;
  Answers& answers = r.answers;
  const auto [first, last] = dialog.group_of(index);
  const std::string field = group_field(first);
  const auto& items = dialog.items();
  for (std::size_t i = first; i < index; ++i)
    if (items[i].kind == ItemKind::Radio) return;
  if (const std::string* value = value_of(fields, field)) {
    const std::size_t chosen = parse_index(*value, last, field);
    if (chosen < first || items[chosen].kind != ItemKind::Radio || !answerable(dialog, chosen))
      throw FormError("field " + field + " names no button of its group");
    answers.emplace_back(item_number(items[chosen]), true);
    return;
  }
  for (std::size_t i = first; i < last; ++i)
    if (items[i].kind == ItemKind::Radio && answerable(dialog, i)) answers.emplace_back(item_number(items[i]), false);
}

using Reader = void (*)(Reading&, std::size_t);

// The controls that take answers. Columns: kind, how its fields are read.
struct KindReader {
  ItemKind kind;
  Reader read;
};
constexpr KindReader kReaders[] = {
    // clang-format off
    {ItemKind::Edit,     read_edit},
    {ItemKind::Check,    read_check},
    {ItemKind::Radio,    read_group},
    {ItemKind::ListBox,  read_list},
    {ItemKind::ComboBox, read_list},
    // clang-format on
};

const Reader* reader_of(ItemKind kind) {
  for (const KindReader& row : kReaders)
    if (row.kind == kind) return &row.read;
  return nullptr;
}

}  // namespace

std::string control_field(std::size_t index) { return "i" + std::to_string(index); }
std::string group_field(std::size_t first) { return "g" + std::to_string(first); }

bool answerable(const Dialog& dialog, std::size_t index) {
  const DialogItem& item = dialog.items()[index];
  return dialog.find(item.id) == &item;
}

Answers answers_from_form(const Dialog& dialog, const FormFields& fields, const CodePage& page, RefusedTexts& refused) {
  Answers answers;
  refused.clear();
  Reading reading{dialog, fields, page, answers, refused};
  for (std::size_t i = 0; i < dialog.items().size(); ++i) {
    const Reader* reader = reader_of(dialog.items()[i].kind);
    // A radio button's group decides which of its buttons take answers.
    if (reader == nullptr || (dialog.items()[i].kind != ItemKind::Radio && !answerable(dialog, i))) continue;
    (*reader)(reading, i);
  }
  return answers;
}

std::uint16_t end_code_from_form(const Dialog& dialog, const FormFields& fields) {
  const std::string* value = value_of(fields, kCloseField);
  if (value != nullptr) {
    unsigned code = 0;
    const char* end = value->data() + value->size();
    auto [ptr, ec] = std::from_chars(value->data(), end, code);
    if (!value->empty() && ec == std::errc() && ptr == end)
      for (const DialogItem& item : dialog.items())
        if (item.kind == ItemKind::Button && item.id == code) return item.id;
  }
  throw FormError("the form names none of the dialog's buttons");
}

}  // namespace ventarw::web
