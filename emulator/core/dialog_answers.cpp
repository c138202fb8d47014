// The caller's side of a dialog: answers checked against the control they
// name, and applied the way typing and clicking would change it.
#include "emulator/core/dialog_answers.h"
#include "questionnaire/item_id.h"

#include "emulator/core/box_text.h"
#include "emulator/core/shown_text.h"
#include "platform/winapi.h"

#include <algorithm>

namespace ventarw {

namespace {

std::string item_label(std::int32_t item) { return "item " + std::to_string(item); }

// The non-const find first gives this dialog a state of its own and settles its sorted lists, so
// the reference points into items no copy shares. It holds until items are added or the state is
// shared and changed again.
DialogItem& find_item(Dialog& dialog, std::int32_t item) {
  DialogItem* found = dialog.find(control_id(item));
  if (found == nullptr) throw AnswerError("the dialog has no " + item_label(item));
  return *found;
}

// The name of what a value of each alternative of AnswerValue is.
constexpr const char* kValueNames[] = {"a text", "true or false", "a list of texts", "entry positions"};

// Columns: control kind, the AnswerValue alternative it takes (index), what
// the message says it takes.
struct Takes {
  ItemKind kind;
  // Matched against is_multiple(), which is true for list boxes alone; rows of other kinds must
  // say false or they would never match.
  bool multiple;
  // Counts in the order of AnswerValue's alternatives, as kValueNames does; a change to the
  // variant's order must be made in all three.
  std::size_t alternative;
  const char* wanted;
};
constexpr Takes kTakes[] = {
    // clang-format off
    {ItemKind::Edit,     false, 0, "a text"},
    {ItemKind::Check,    false, 1, "true or false"},
    {ItemKind::Radio,    false, 1, "true or false"},
    {ItemKind::ListBox,  false, 0, "the text of one entry"},
    {ItemKind::ListBox,  true,  2, "a list of entry texts"},
    {ItemKind::ComboBox, false, 0, "the text of one entry"},
    // clang-format on
};

// Gives null for kinds without a row: static text, buttons and shaded panels.
const Takes* find_takes(const DialogItem& item) {
  for (const Takes& row : kTakes)
    if (row.kind == item.kind && row.multiple == item.is_multiple()) return &row;
  return nullptr;
}

// "item 3 is an edit box"
std::string item_is(const DialogItem& item, std::int32_t number) {
  const std::string what = std::string(item.is_multiple() ? "multiple-selection " : "") + item_kind_name(item.kind);
  const bool vowel = std::string_view("aeiou").find(what[0]) != std::string_view::npos;
  return item_label(number) + (vowel ? " is an " : " is a ") + what;
}

// Compares the alternative the caller is about to store with the control's row. A text (0) for a
// multiple-selection list box (2) gives "item 3 is a multiple-selection list box: it takes a list
// of entry texts, not a text".
void require_kind(const DialogItem& item, std::int32_t number, std::size_t alternative) {
  const Takes* takes = find_takes(item);
  if (takes == nullptr) throw AnswerError(item_is(item, number) + " and takes no answer");
  if (takes->alternative != alternative)
    throw AnswerError(item_is(item, number) + ": it takes " + takes->wanted + ", not " + kValueNames[alternative]);
}

// For the calls that name one control kind: a control of another kind that
// takes the same value is still the wrong control.
void require_control(const DialogItem& item, std::int32_t number, bool wanted, const char* what) {
  if (!wanted) throw AnswerError(item_is(item, number) + ", not " + what);
}

// The comparison is exact, case included, although sorted lists are ordered without regard to
// case.
std::size_t entry_position(const DialogItem& item, std::int32_t number, std::string_view entry) {
  auto it = std::find(item.entries().begin(), item.entries().end(), entry);
  if (it == item.entries().end()) throw AnswerError(item_label(number) + " holds no entry " + excerpt(entry));
  return static_cast<std::size_t>(it - item.entries().begin());
}

// Line breaks of any form as CR LF, as the Enter key puts them in.
std::string with_crlf(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      out += "\r\n";
      // Skips the LF of a CR LF pair, which would otherwise count as a second break: "a\r\nb\rc"
      // becomes "a\r\nb\r\nc".
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::uint16_t control_id(std::int32_t item) { return item_id(item); }

void answer_text(Dialog& dialog, std::int32_t item, std::string_view text, const CodePage& page) {
  DialogItem& control = find_item(dialog, item);
  require_kind(control, item, 0);
  require_control(control, item, control.kind == ItemKind::Edit, "an edit box");
  // The rule of what a box holds is read on characters, so a code page's
  // bytes are decoded first.
  if (const std::string refusal = text_refusal(page.decode(text), holds_one_line(control)); !refusal.empty())
    throw AnswerError(item_label(item) + ": " + refusal);
  // Breaks are widened before measuring, so the limit counts both characters of each. All checks
  // that throw come earlier, so a refused text leaves the box's contents as they were.
  std::string typed = with_crlf(text);
  if (typed.size() > control.limit) {
    std::size_t keep = page.cut(typed, control.limit);
    // Every CR is followed by LF here, so one at the end of the cut has lost its partner. With a
    // limit of 5 and single-byte characters, "abcd\n" is 6 bytes as "abcd\r\n", is cut to "abcd\r"
    // and ends as "abcd".
    if (keep > 0 && typed[keep - 1] == '\r') --keep;  // the line break did not fit whole
    typed.resize(keep);
  }
  control.text = std::move(typed);
}

void answer_check(Dialog& dialog, std::int32_t item, bool checked) {
  DialogItem& control = find_item(dialog, item);
  require_kind(control, item, 1);
  // Unchecking a radio button leaves the rest of its group alone, so a group can end with none
  // checked.
  if (checked && control.kind == ItemKind::Radio) {
    // The subtraction needs both pointers in one vector: find_item has already unshared the state,
    // so items() returns the same one without copying it.
    const std::size_t index = static_cast<std::size_t>(&control - dialog.items().data());
    const auto [first, last] = dialog.group_of(index);
    // With WS_GROUP on items 2 and 5, checking item 3 clears the radio buttons among 2 to 4,
    // itself included; its own flag is therefore set after the loop.
    for (std::size_t i = first; i < last; ++i)
      if (dialog.items()[i].kind == ItemKind::Radio) dialog.items()[i].checked = false;
  }
  control.checked = checked;
}

void answer_choice(Dialog& dialog, std::int32_t item, std::string_view entry) {
  DialogItem& control = find_item(dialog, item);
  require_kind(control, item, 0);
  require_control(control, item, control.kind != ItemKind::Edit, "a list");
  // Looked up before any flag is cleared, so an unknown entry throws with the old selection
  // intact.
  const std::size_t at = entry_position(control, item, entry);
  std::vector<bool>& selected = control.edit_selected();
  std::fill(selected.begin(), selected.end(), false);
  selected[at] = true;
}

void answer_choices(Dialog& dialog, std::int32_t item, const std::vector<std::string>& entries) {
  DialogItem& control = find_item(dialog, item);
  require_kind(control, item, 2);
  // Built aside and moved in at the end, so one unknown text changes nothing. An empty list of
  // texts clears the selection, and a repeated text sets the same flag twice.
  std::vector<bool> chosen(control.entries().size(), false);
  for (const std::string& entry : entries) chosen[entry_position(control, item, entry)] = true;
  control.edit_selected() = std::move(chosen);
}

void answer_positions(Dialog& dialog, std::int32_t item, const EntryPositions& positions) {
  DialogItem& control = find_item(dialog, item);
  // Positions suit single and multiple lists alike and have no row in kTakes, so the kind is
  // tested here instead of through require_kind.
  const bool list = control.kind == ItemKind::ListBox || control.kind == ItemKind::ComboBox;
  if (!list) throw AnswerError(item_is(control, item) + ": it takes no " + kValueNames[3]);
  // Counts positions as given, so the same one twice is refused too; none at all clears the
  // selection.
  if (!control.is_multiple() && positions.at.size() > 1)
    throw AnswerError(item_is(control, item) + ": it takes one entry, not " + std::to_string(positions.at.size()));
  std::vector<bool> chosen(control.entries().size(), false);
  for (const std::size_t at : positions.at) {
    if (at >= chosen.size())
      throw AnswerError(item_label(item) + " holds " + std::to_string(chosen.size()) + " entries, not one at " +
                        std::to_string(at));
    chosen[at] = true;
  }
  control.edit_selected() = std::move(chosen);
}

void apply_answer(Dialog& dialog, std::int32_t item, const AnswerValue& value, const CodePage& page) {
  // Taken first because answer_positions makes its own checks of the item.
  if (const auto* positions = std::get_if<EntryPositions>(&value)) return answer_positions(dialog, item, *positions);
  const DialogItem& control = find_item(dialog, item);
  if (const auto* text = std::get_if<std::string>(&value)) {
    if (control.kind == ItemKind::Edit) return answer_text(dialog, item, *text, page);
    // Also reached by a text meant for a check box or a button, which require_kind in
    // answer_choice then refuses.
    return answer_choice(dialog, item, *text);
  }
  if (const auto* checked = std::get_if<bool>(&value)) return answer_check(dialog, item, *checked);
  answer_choices(dialog, item, std::get<std::vector<std::string>>(value));
}

std::uint16_t parse_end_code(std::string_view text) {
  if (lstrcmpiA(std::string(text).c_str(), "OK") == 0) return kEndOk;
  if (lstrcmpiA(std::string(text).c_str(), "Cancel") == 0) return kEndCancel;
  // Five digits at most keep std::stoul within range, and the digit test refuses signs and spaces
  // it would accept. "65536" passes here and fails the check below; "000001" is refused for its
  // length.
  if (text.empty() || text.size() > 5 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    throw AnswerError("a dialog closes with OK, Cancel or a number, not " + excerpt(text));
  const unsigned long code = std::stoul(std::string(text));
  if (code > 65535) throw AnswerError("end code " + std::string(text) + " is larger than 65535");
  return static_cast<std::uint16_t>(code);
}

}  // namespace ventarw
