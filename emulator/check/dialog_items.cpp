// Which script line made each item of a built dialog: the builder's rows
// replayed over the script, so that what is found in the dialog (preview's
// layout problems) can be shown on the line an author edits.
#include <algorithm>

#include "emulator/check/check.h"
#include "emulator/check/script_text.h"
#include "questionnaire/command_fields.h"

namespace ventarw::check {

namespace {

// Items a command makes when its required fields are there: SB a static item
// and the shade over it, BS one of the kinds it knows, DS none (the dialog).
unsigned items_made(const DialogCommand& command, const ScriptLine& line) {
  switch (command.makes) {
    case DialogMakes::Dialog:
      return 0;
    case DialogMakes::Shade:
      return 2;
    case DialogMakes::Button:
      for (std::size_t i = 0; i < command.fields.size(); ++i) {
        const ScriptField& row = command.fields[i];
        if (row.kind != FieldKind::Keyword) continue;
        const std::string kind = line.field(static_cast<int>(i) + 2, row.capacity);
        return std::find(row.keywords.begin(), row.keywords.end(), kind) != row.keywords.end() ? 1 : 0;
      }
      return 0;
    default:
      return 1;
  }
}

}  // namespace

std::vector<unsigned> dialog_item_lines(const std::string& dialog_script) {
  const auto lines = read_script(dialog_script);
  if (!lines) return {};
  const auto commands = dialog_commands();
  std::vector<unsigned> made;
  // Every piece the reader gives is a line to the builder, a continued one too.
  for (const ScriptLine& line : *lines) {
    const std::string code = line.code();
    const auto command =
        std::find_if(commands.begin(), commands.end(), [&](const DialogCommand& c) { return c.code == code; });
    if (command == commands.end() || line.text.empty()) continue;
    bool zero = false;
    for (std::size_t i = 0; i < command->fields.size(); ++i) {
      const ScriptField& row = command->fields[i];
      if (is_number(row.kind) && row.need == FieldNeed::Required)
        zero |= number_of(line.field(static_cast<int>(i) + 2, row.capacity)) == 0;
    }
    if (zero && command->makes == DialogMakes::Dialog) break;
    if (zero) continue;
    made.insert(made.end(), items_made(*command, line), line.number);
  }
  return made;
}

}  // namespace ventarw::check
