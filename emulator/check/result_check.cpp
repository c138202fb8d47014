// Checks of a result script as the answer writer will run it: the header's
// answers file, each command's item against the dialog's items, variable and
// field names, counts, chained modules, and layouts that an answer's own
// commas, quotes or line breaks would break.
#include "emulator/check/context.h"
#include "emulator/core/module_lookup.h"
#include "platform/dos_path.h"
#include "questionnaire/command_codes.h"

#include <algorithm>

namespace ventarw::check {

namespace {

// What a result command reads.
enum class Reads { Edit, UserVar, SysVar, Count, Literal, Check, Combo, List, MultiList, Radio, AddValue, Store, Chain };

struct ResultCommand {
  const char* code;
  Reads reads;
};

// Columns: code, what it reads. Every writing command writes into the answers file.
// clang-format off
constexpr ResultCommand kResultCommands[] = {
  {"EB", Reads::Edit},     {"UI", Reads::UserVar},  {"SI", Reads::SysVar},    {"EL", Reads::Count},
  {"FF", Reads::Count},    {"LT", Reads::Literal},  {"SC", Reads::Count},     {"TB", Reads::Count},
  {"DQ", Reads::Count},    {"CB", Reads::Check},    {"CL", Reads::Combo},     {"LB", Reads::List},
  {"LM", Reads::MultiList},{"RB", Reads::Radio},    {"AV", Reads::AddValue},  {"SV", Reads::Store},
  {"CN", Reads::Chain},
};
// clang-format on

const ResultCommand* find(const std::string& code) {
  for (const ResultCommand& c : kResultCommands)
    if (code == c.code) return &c;
  return nullptr;
}

// The kind each reading command needs of its item.
std::optional<ItemKind> needed_kind(Reads reads) {
  switch (reads) {
    case Reads::Edit: return ItemKind::Edit;
    case Reads::Check: return ItemKind::Check;
    case Reads::Combo: return ItemKind::Combo;
    case Reads::List: return ItemKind::List;
    case Reads::MultiList: return ItemKind::MultiList;
    case Reads::Radio: return ItemKind::Radio;
    default: return std::nullopt;
  }
}

// The item n of the dialog is of the kind the command reads.
void check_item(Context& context, const std::string& file, const ScriptLine& line, int n, ItemKind kind,
                const char* code) {
  if (!context.dialog_read) return;
  const auto found = context.items.find(n);
  if (found == context.items.end()) {
    context.report(file, line.number, Severity::Error,
                   std::string(code) + " reads item " + std::to_string(n) + ", which the dialog script does not make",
                   "missing-item");
  } else if (found->second.kind != kind) {
    context.report(file, line.number, Severity::Error,
                   std::string(code) + " reads item " + std::to_string(n) + " as a " + kind_name(kind) +
                       ", but the dialog makes it a " + kind_name(found->second.kind) + " (line " +
                       std::to_string(found->second.line) + ")",
                   "item-kind");
  }
}

// One record of a delimited answers file: what is written between line ends.
struct Record {
  bool delimited = false;  // a comma or tab separates its fields
  struct Answer {
    unsigned line;
    int item;
    bool quoted;
  };
  std::vector<Answer> answers;
  bool quote_open = false;
};

void close_record(Context& context, const std::string& file, Record& record) {
  if (record.delimited) {
    for (const Record::Answer& a : record.answers) {
      const auto item = context.items.find(a.item);
      const bool multi_line = item != context.items.end() && item->second.lines > 1;
      std::string what = a.quoted ? "a double quote in the answer would end its quoted field"
                                  : "a comma in the answer would split its field";
      if (multi_line) what += ", and its line breaks would split the record";
      context.report(file, a.line, Severity::Warning,
                     "edit box " + std::to_string(a.item) + " is written into a delimited line: " + what, "delimiter");
    }
  }
  record = Record{};
}

void check_chain(Context& context, const std::string& file, const ScriptLine& line) {
  check_capacity(context, file, line, 2, 12, "the module name");
  check_capacity(context, file, line, 3, 180, "the module's argument line");
  const std::string module = line.field(2, 12);
  if (!find_module_file(module, context.options().module_folders))
    context.report(file, line.number, Severity::Error, "module \"" + module + "\" cannot be found: the chain ends here",
                   "chain-module");
}

void check_header(Context& context, const std::string& file, const ScriptLine& header) {
  const std::string output = upper(header.field(2, 10));
  const auto codes = output_codes();
  if (std::find(codes.begin(), codes.end(), output) == codes.end()) {
    context.report(file, header.number, Severity::Error,
                   "output code \"" + header.field(2, 10) +
                       "\" is none of T, TO, TU, E: no answers file is written (record commands still act)",
                   "output-code");
    return;
  }
  check_capacity(context, file, header, 3, 80, "the answers file name");
  const std::string name = header.field(3, 80);
  const bool numbered = output == "TU";
  if (!check_file_name(context, file, header, name, numbered ? "folder" : "answers file")) return;
  if (numbered && !dos_is_folder(name.c_str()))
    context.report(file, header.number, Severity::Error,
                   "folder \"" + name + "\" for the numbered answers files does not exist: the caller sees \"Can't Open File\"",
                   "tu-folder");
}

}  // namespace

void check_result_script(Context& context, const std::string& file) {
  const auto lines = read_script(file);
  if (!lines) {
    context.report(file, 0, Severity::Error, "the result script cannot be opened: no answers are written", "no-script");
    return;
  }
  if (lines->empty()) {
    context.report(file, 0, Severity::Error, "the result script is empty: no answers file is chosen", "output-code");
    return;
  }
  check_header(context, file, lines->front());
  const auto codes = result_command_codes();
  const auto assignments = assignment_names();
  Record record;
  for (auto it = lines->begin() + 1; it != lines->end(); ++it) {
    const ScriptLine& line = *it;
    if (!check_code(context, file, line, codes)) continue;
    const ResultCommand* command = find(line.code());
    if (command == nullptr) continue;
    switch (command->reads) {
      case Reads::Count: {
        const int count = check_number(context, file, line, 2, "the count", false);
        if (count <= 0)
          context.report(file, line.number, Severity::Warning, "the count reads as " + std::to_string(count) + ": the line writes nothing",
                         "count-zero");
        if (line.code() == "EL") close_record(context, file, record);
        if (line.code() == "TB") record.delimited = true;
        if (line.code() == "DQ" && count > 0) record.quote_open = (count % 2 == 1) != record.quote_open;
        break;
      }
      case Reads::Literal:
        if (line.field(2).find(',') != std::string::npos) record.delimited = true;
        break;
      case Reads::UserVar: check_variable(context, file, line, line.field(2), false); break;
      case Reads::SysVar: check_variable(context, file, line, line.field(2), true); break;
      case Reads::AddValue: {
        const std::string amount = line.field(3, 180);
        if (number_of(amount) <= 0)
          context.report(file, line.number, Severity::Warning, "the amount \"" + amount + "\" is not positive: nothing is sent",
                         "av-amount");
        const std::string name = line.field(2);
        const auto* field_name = std::find(assignments.begin(), assignments.end(), name) != assignments.end() ? &name : nullptr;
        if (field_name == nullptr)
          context.report(file, line.number, Severity::Warning, "\"" + name + "\" is no field the command engine can add to",
                         "av-field");
        break;
      }
      case Reads::Store: {
        const std::string name = line.field(2);
        if (std::find(assignments.begin(), assignments.end(), name) == assignments.end()) {
          std::string message = "SV cannot store into \"" + name + "\": nothing is stored";
          if (name.rfind("USER", 0) == 0 &&
              std::find(assignments.begin(), assignments.end(), name.substr(4)) != assignments.end())
            message += " (SV takes " + name.substr(4) + " where UI takes " + name + ")";
          context.report(file, line.number, Severity::Error, message, "unknown-variable");
        }
        check_capacity(context, file, line, 4, 180, "the value");
        if (upper(line.field(3)) == "EB") check_item(context, file, line, number_of(line.field(4, 180)), ItemKind::Edit, "SV");
        break;
      }
      case Reads::Chain: check_chain(context, file, line); break;
      default: {
        const int n = check_number(context, file, line, 2, "the item number", false);
        if (n <= 0) {
          context.report(file, line.number, Severity::Error, "the item number reads as " + std::to_string(n) + ": the line does nothing",
                         "zero-field");
          break;
        }
        const ItemKind kind = *needed_kind(command->reads);
        if (command->reads == Reads::Radio) {
          const int count = check_number(context, file, line, 3, "the number of buttons", true);
          std::optional<int> group;
          for (int i = 0; i < count; ++i) {
            check_item(context, file, line, n + i, kind, "RB");
            const auto found = context.items.find(n + i);
            if (found == context.items.end() || found->second.kind != ItemKind::Radio) continue;
            if (group && *group != found->second.group)
              context.report(file, line.number, Severity::Error,
                             "radio buttons " + std::to_string(n) + " to " + std::to_string(n + count - 1) +
                                 " are not one group: more than one of them can be checked",
                             "radio-run");
            group = found->second.group;
          }
        } else {
          check_item(context, file, line, n, kind, command->code);
        }
        if (command->reads == Reads::Edit) record.answers.push_back({line.number, n, record.quote_open});
        if (command->reads == Reads::List || command->reads == Reads::MultiList) {
          const std::string list = line.field(3);
          if (check_file_name(context, file, line, list, "list file") && !read_script(list))
            context.report(file, line.number, Severity::Error, "list file \"" + list + "\" cannot be opened: nothing is written",
                           "list-file");
          const auto item = context.items.find(n);
          if (item != context.items.end() && !item->second.list_file.empty() &&
              upper(item->second.list_file) != upper(list))
            context.report(file, line.number, Severity::Warning,
                           "list file \"" + list + "\" is not the one the dialog fills item " + std::to_string(n) +
                               " from (\"" + item->second.list_file + "\")",
                           "list-mismatch");
        }
        break;
      }
    }
  }
  close_record(context, file, record);
}

}  // namespace ventarw::check
