// Checks of a dialog script, line by line, as the dialog builder will read
// it; also records the answerable items for the result script's checks.
#include "emulator/check/context.h"
#include "emulator/check/encoding_check.h"
#include "questionnaire/command_codes.h"

#include "platform/winapi.h"

#include <algorithm>
#include <array>
#include <optional>

namespace ventarw::check {

namespace {

// What a command's line makes.
enum class Makes { Dialog, Button, Edit, Static, Shade, Check, Radio, List, MultiList, Combo, Group, UserText, SysText };

using Names = std::array<const char*, 6>;
constexpr Names kBox = {"item number", "x", "y", "width", "height"};
constexpr Names kButton = {"item number", "x", "y", "width", "line count"};
constexpr Names kText = {"x", "y", "width", "line count"};

struct DialogCommand {
  const char* code;
  Makes makes;
  Names numbers;  // its numeric fields from field 2 on, every one required
  int text;       // the field holding its text, list file or variable name; 0 none
};

// Columns: code, what it makes, names of its numeric fields (fields 2, 3, ...),
// text field.
// clang-format off
constexpr DialogCommand kDialogCommands[] = {
  {"DS", Makes::Dialog,    kBox,                                                            7},
  {"BS", Makes::Button,    {"x", "y"},                                                      5},
  {"EB", Makes::Edit,      {"item number", "x", "y", "width", "text limit", "line count"},  9},
  {"LT", Makes::Static,    kText,                                                           6},
  {"CT", Makes::Static,    kText,                                                           6},
  {"RT", Makes::Static,    kText,                                                           6},
  {"SB", Makes::Shade,     {"x", "y", "width", "height"},                                   0},
  {"CB", Makes::Check,     kButton,                                                         7},
  {"LB", Makes::List,      kBox,                                                            7},
  {"LM", Makes::MultiList, kBox,                                                            7},
  {"CL", Makes::Combo,     kBox,                                                            7},
  {"GS", Makes::Group,     {},                                                              0},
  {"GE", Makes::Group,     {},                                                              0},
  {"RB", Makes::Radio,     kButton,                                                         7},
  {"UI", Makes::UserText,  {"x", "y", "width"},                                             5},
  {"SI", Makes::SysText,   {"x", "y", "width"},                                             5},
};
// clang-format on

const DialogCommand* find(const std::string& code) {
  for (const DialogCommand& c : kDialogCommands)
    if (code == c.code) return &c;
  return nullptr;
}

std::optional<ItemKind> item_kind(Makes makes) {
  switch (makes) {
    case Makes::Edit: return ItemKind::Edit;
    case Makes::Check: return ItemKind::Check;
    case Makes::Radio: return ItemKind::Radio;
    case Makes::List: return ItemKind::List;
    case Makes::MultiList: return ItemKind::MultiList;
    case Makes::Combo: return ItemKind::Combo;
    default: return std::nullopt;
  }
}

void check_list_file(Context& context, const std::string& file, const ScriptLine& line, const std::string& list,
                     bool sorted) {
  if (!check_file_name(context, file, line, list, "list file")) return;
  const auto entries = read_script(list);
  if (!entries) {
    context.report(file, line.number, Severity::Error, "list file \"" + list + "\" cannot be opened: the list stays empty",
                   "list-file");
    return;
  }
  check_encoding(context, list, *entries);
  if (!sorted) return;
  const bool in_order = std::is_sorted(entries->begin(), entries->end(), [](const ScriptLine& a, const ScriptLine& b) {
    return lstrcmpi(a.text.c_str(), b.text.c_str()) < 0;
  });
  if (!in_order)
    context.report(file, line.number, Severity::Warning,
                   "list file \"" + list + "\" is not in sorted order: the list box shows its items sorted, not in file order",
                   "list-order");
}

}  // namespace

void check_dialog_script(Context& context, const std::string& file) {
  const auto lines = read_script(file);
  if (!lines) {
    context.report(file, 0, Severity::Error, "the dialog script cannot be opened: no dialog is shown", "no-script");
    return;
  }
  context.dialog_read = true;
  const auto codes = dialog_command_codes();
  bool has_ds = false, has_ok = false, ended = false;
  int group = 0;
  for (const ScriptLine& line : *lines) {
    if (!check_code(context, file, line, codes)) continue;
    const DialogCommand* command = find(line.code());
    if (command == nullptr) continue;
    bool zero = false;
    for (int i = 0; i < 6 && command->numbers[i]; ++i)
      zero |= check_number(context, file, line, i + 2, command->numbers[i], false) == 0;
    if (zero && command->makes == Makes::Dialog) {
      context.report(file, line.number, Severity::Error,
                     "a DS line with a field that reads as 0 ends the dialog here: nothing after it is read and no dialog is shown",
                     "ds-zero");
      ended = true;
      context.dialog_read = false;  // no dialog is shown, so no result script runs against it
      break;
    }
    if (zero) {
      for (int i = 0; i < 6 && command->numbers[i]; ++i)
        if (number_of(line.field(i + 2, 4)) == 0)
          context.report(file, line.number, Severity::Error,
                         std::string(command->numbers[i]) + " (field " + std::to_string(i + 2) +
                             ") reads as 0: the line creates nothing",
                         "zero-field");
      continue;
    }
    const std::string text = command->text ? line.field(command->text) : std::string();
    switch (command->makes) {
      case Makes::Dialog: has_ds = true; break;
      case Makes::Button: {
        const std::string kind = line.field(4);
        if (kind == "OK") has_ok = true;
        if (kind != "OK" && kind != "CANCEL")
          context.report(file, line.number, Severity::Error,
                         "button kind \"" + kind + "\" creates nothing: write OK or CANCEL in capitals", "button-kind");
        break;
      }
      case Makes::Static:
        if (text.size() > 237)
          context.report(file, line.number, Severity::Warning,
                         "static text of " + std::to_string(text.size()) + " characters shows only its first 237",
                         "text-cut");
        break;
      case Makes::Edit: {
        const std::string kind = upper(line.field(8));
        if ((kind == "TD" || kind == "UD" || kind == "SD") && line.field_count() < 9)
          context.report(file, line.number, Severity::Warning,
                         "the default (field 9) is missing: it reads as \"" + line.field(9) +
                             "\", the text written last; write \"\" for an empty one",
                         "missing-field");
        else if (kind == "UD" || kind == "SD")
          check_variable(context, file, line, line.field(9), kind == "SD");
        break;
      }
      case Makes::Check:
      case Makes::Radio:
        if (line.field_count() < 8 && upper(line.field(8)) == "DEFAULT")
          context.report(file, line.number, Severity::Warning,
                         "field 8 is missing: the label \"" + text + "\" reads as the DEFAULT mark and the button starts on",
                         "missing-field");
        break;
      case Makes::UserText:
      case Makes::SysText: check_variable(context, file, line, text, command->makes == Makes::SysText); break;
      case Makes::List:
      case Makes::MultiList:
      case Makes::Combo: check_list_file(context, file, line, text, command->makes != Makes::Combo); break;
      case Makes::Group: ++group; break;
      default: break;
    }
    if (const auto kind = item_kind(command->makes)) {
      const int n = number_of(line.field(2, 4));
      if (auto found = context.items.find(n); found != context.items.end())
        context.report(file, line.number, Severity::Error,
                       "item number " + std::to_string(n) + " is used again (first on line " +
                           std::to_string(found->second.line) + "): both items get the identifier " +
                           std::to_string(1000 + n),
                       "duplicate-item");
      else
        context.items.emplace(n, DialogItem{*kind, line.number, group, number_of(line.field(7, 4)),
                                            command->text == 7 && command->makes != Makes::Check && command->makes != Makes::Radio ? text : std::string()});
    }
  }
  if (ended) return;
  if (!has_ds)
    context.report(file, 0, Severity::Warning, "the dialog script has no DS line: the dialog gets no caption or size",
                   "no-ds");
  if (!has_ok)
    context.report(file, 0, Severity::Error, "the dialog has no OK button: the caller cannot send the answers", "no-ok");
}

}  // namespace ventarw::check
