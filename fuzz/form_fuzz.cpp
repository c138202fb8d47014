// Fuzz target: the dialog form read back, over a dialog built as a module
// builds one, with a control of each kind that takes answers (and one that
// repeats an identifier, which takes none).
//
// Input: one byte picking the board's code page (437, 1252, UTF-8), then the
// posted fields, each NAME=VALUE and ended by NUL. Checks: a form either is
// refused whole or gives answers only to controls the dialog has and that
// take answers, one each, of the control's kind, list answers among the
// list's entries; a text refused is an edit box's; the answers apply to the
// dialog without an error, leave no edit box past its limit and no radio
// group with two buttons checked; the end code is a button's.
#include "emulator/web/dialog_form.h"
#include "fuzz/fuzz_input.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <variant>

namespace {

using namespace ventarw;
using namespace ventarw::web;

Dialog built_dialog() {
  Dialog d;
  d.create("Every kind", Rect{0, 0, 200, 120});
  d.add_item(ItemKind::Edit, 1001, {}, 0, "");
  d.limit_text(1001, 4);
  d.add_item(ItemKind::Edit, 1002, {}, 0, "");
  d.set_string(1002, "set by the module\r\nlonger than its limit");
  d.limit_text(1002, 8);
  d.add_item(ItemKind::Check, 1003, {}, 0, "box");
  d.add_item(ItemKind::Static, 64536, {}, kStyleGroup, "");
  d.add_item(ItemKind::Radio, 1004, {}, 0, "a");
  d.add_item(ItemKind::Radio, 1005, {}, 0, "b");
  d.add_item(ItemKind::Static, 64536, {}, kStyleGroup, "");
  d.add_item(ItemKind::ListBox, 1006, {}, kStyleListSort, "");
  d.add_item(ItemKind::ListBox, 1007, {}, kStyleListSort | kStyleListMultiple, "");
  d.add_item(ItemKind::ComboBox, 1008, {}, 0, "");
  for (const char* entry : {"pear", "apple", "\xE9t\xE9"}) {
    d.add_list_string(1006, entry);
    d.add_list_string(1007, entry);
    d.add_combo_string(1008, entry);
  }
  d.set_check(1004);
  d.add_item(ItemKind::Check, 1003, {}, 0, "the same identifier again");
  d.add_item(ItemKind::Radio, 1009, {}, kStyleGroup, "c");
  d.add_item(ItemKind::Radio, 1004, {}, 0, "a again");
  d.add_item(ItemKind::Button, 1, {}, kStyleGroup, "OK");
  d.add_item(ItemKind::Button, 2, {}, 0, "Cancel");
  return d;
}

constexpr const char* kPages[] = {"437", "1252", "UTF-8"};

void check_answers(const Dialog& dialog, const Answers& answers, const RefusedTexts& refused) {
  std::set<std::int32_t> answered;
  for (const auto& [number, value] : answers) {
    FUZZ_CHECK(answered.insert(number).second);
    const DialogItem* item = dialog.find(control_id(number));
    FUZZ_CHECK(item != nullptr);
    FUZZ_CHECK(answerable(dialog, static_cast<std::size_t>(item - dialog.items().data())));
    switch (item->kind) {
      case ItemKind::Edit:
        FUZZ_CHECK(std::holds_alternative<std::string>(value));
        break;
      case ItemKind::Check:
      case ItemKind::Radio:
        FUZZ_CHECK(std::holds_alternative<bool>(value));
        break;
      case ItemKind::ListBox:
      case ItemKind::ComboBox: {
        // Lists are answered by position, one position where the list takes one.
        const auto* chosen = std::get_if<EntryPositions>(&value);
        FUZZ_CHECK(chosen != nullptr && chosen->at.size() <= item->entries().size());
        FUZZ_CHECK(item->is_multiple() || chosen->at.size() == 1);
        for (const std::size_t at : chosen->at) FUZZ_CHECK(at < item->entries().size());
        break;
      }
      default:
        fuzz::fail("an answer to a control that takes none");
    }
  }
  for (const RefusedText& text : refused)
    FUZZ_CHECK(text.index < dialog.items().size() && dialog.items()[text.index].kind == ItemKind::Edit);
}

void check_applied(const Dialog& dialog, const Answers& answers, const CodePage& page) {
  Dialog applied = dialog;
  try {
    apply_answers(applied, answers, page);
  } catch (const AnswerError& e) {
    fuzz::fail(e.what());
  }
  for (const auto& [number, value] : answers) {
    const DialogItem& item = *applied.find(control_id(number));
    if (item.kind == ItemKind::Edit) FUZZ_CHECK(page.cut(item.text, item.limit) == item.text.size());
    if (const auto* chosen = std::get_if<EntryPositions>(&value)) {
      // Exactly the positions posted are selected, whatever their texts.
      std::vector<std::uint16_t> wanted(chosen->at.begin(), chosen->at.end());
      std::sort(wanted.begin(), wanted.end());
      wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
      FUZZ_CHECK(item.selection() == wanted);
    }
  }
  const auto& items = applied.items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].kind != ItemKind::Radio) continue;
    const auto [first, last] = applied.group_of(i);
    if (first != i && items[first].kind == ItemKind::Radio) continue;
    std::size_t checked = 0;
    for (std::size_t j = first; j < last; ++j) checked += items[j].kind == ItemKind::Radio && items[j].checked;
    FUZZ_CHECK(checked <= 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const Dialog dialog = built_dialog();
  const CodePage page = CodePage::named(kPages[data[0] % std::size(kPages)]);
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  FormFields fields;
  while (!input.empty()) {
    const std::size_t end = std::min(input.find('\0'), input.size());
    const std::string_view field = input.substr(0, end);
    const std::size_t eq = std::min(field.find('='), field.size());
    fields.emplace(field.substr(0, eq), field.substr(std::min(eq + 1, field.size())));
    input.remove_prefix(std::min(end + 1, input.size()));
  }

  RefusedTexts refused;
  try {
    const Answers answers = answers_from_form(dialog, fields, page, refused);
    check_answers(dialog, answers, refused);
    check_applied(dialog, answers, page);
  } catch (const FormError&) {
  }
  try {
    const std::uint16_t code = end_code_from_form(dialog, fields);
    const DialogItem* button = dialog.find(code);
    FUZZ_CHECK(button != nullptr && button->kind == ItemKind::Button);
  } catch (const FormError&) {
  }
  return 0;
}
