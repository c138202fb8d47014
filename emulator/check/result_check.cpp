// Checks of a result script as the answer writer will run it, with each
// command's fields taken from the writer's own rows: the header's answers
// file, each command's item against the dialog's items, variable and field
// names, counts, fields left off, chained modules and the questionnaires
// they start, and layouts that an answer's own commas, quotes or line breaks
// would break.
#include <algorithm>

#include "emulator/check/context.h"
#include "emulator/check/nearest.h"
#include "emulator/core/module_lookup.h"
#include "platform/dos_name.h"
#include "platform/dos_path.h"
#include "platform/winapi.h"
#include "questionnaire/script_vocabulary.h"

namespace ventarw::check {

namespace {

// The kind each reading command needs of its item.
std::optional<ItemKind> needed_kind(ResultReads reads) {
  // check_result_script dereferences the answer in its default branch, so a new command that reads
  // an item needs a case here, and one that reads none needs its own branch there.
  switch (reads) {
    case ResultReads::Edit:
      return ItemKind::Edit;
    case ResultReads::Check:
      return ItemKind::Check;
    case ResultReads::Combo:
      return ItemKind::Combo;
    case ResultReads::List:
      return ItemKind::List;
    case ResultReads::MultiList:
      return ItemKind::MultiList;
    case ResultReads::Radio:
      return ItemKind::Radio;
    default:
      return std::nullopt;
  }
}

// Numbers count from the command code as field 1, so the first listed field is 2 and 0 means that
// the command has no field of this kind.
int field_with(const ResultCommand& command, FieldKind kind) {
  for (std::size_t i = 0; i < command.fields.size(); ++i)
    if (command.fields[i].kind == kind) return static_cast<int>(i) + 2;
  return 0;
}

// The item n of the dialog is of the kind the command reads.
void check_item(Context& context, const std::string& file, const ScriptLine& line, int n, ItemKind kind,
                std::string_view code) {
  // Without a known dialog each reading command would be reported as naming a missing item. That
  // is the case when the dialog script did not open or a zero in its DS line ends the dialog.
  if (!context.dialog_read) return;
  const auto found = context.items.find(n);
  if (found == context.items.end()) {
    context.report(file, line.number, Severity::Error,
                   std::string(code) + " reads item " + std::to_string(n) + ", which the dialog script does not make",
                   "missing-item");
  } else if (found->second.kind != kind) {
    // The kinds must be the same: a single-choice and a multiple-choice list box count as
    // different, although both are list boxes.
    context.report(file, line.number, Severity::Error,
                   std::string(code) + " reads item " + std::to_string(n) + " as " + a_kind(kind) +
                       ", but the dialog makes it " + a_kind(found->second.kind) + " (line " +
                       std::to_string(found->second.line) + ")",
                   "item-kind");
  }
}

// One record of a delimited answers file: what is written between line ends.
struct Record {
  // Can turn true after answers were already added to the record, which is why the warnings wait
  // for close_record.
  bool delimited = false;  // a comma or tab separates its fields
  struct Answer {
    unsigned line;
    int item;
    // Whether a quoted field was open at the moment the answer was written; later quote marks do
    // not change it.
    bool quoted;
  };
  // Edit boxes only, since their text is what the caller types and may hold commas, quotes or line
  // breaks.
  std::vector<Answer> answers;
  // Flipped by each odd run of quote marks that a repeat command writes.
  bool quote_open = false;
};

// Called at a command that writes line ends and once more after the last line. It warns about each
// edit box in a delimited record, then starts an empty one. Inside quotes a comma does no harm but
// a quote mark does; outside them it is the comma that splits the field.
void close_record(Context& context, const std::string& file, Record& record) {
  if (record.delimited) {
    for (const Record::Answer& a : record.answers) {
      const auto item = context.items.find(a.item);
      // An item the dialog does not make is treated as a single line here; check_item has its own
      // message for it.
      const bool multi_line = item != context.items.end() && item->second.lines > 1;
      std::string what = a.quoted ? "a double quote in the answer would end its quoted field"
                                  : "a comma in the answer would split its field";
      if (multi_line) what += ", and its line breaks would split the record";
      context.report(file, a.line, Severity::Warning,
                     "edit box " + std::to_string(a.item) + " is written into a delimited line: " + what, "delimiter");
    }
  }
  // Also closes any open quote, so an unbalanced mark in one record does not affect how the next
  // is judged.
  record = Record{};
}

// The item whose text field n is, for a field repeated once per item (RB's
// texts: field 4 for item n, field 5 for n + 1, ...); 0 for other fields.
int repeated_item(const ResultCommand& command, const ScriptLine& line, int n) {
  // The last listed field is the first of the repeated ones. With three listed fields it is field
  // 4, so in a line for item 10, field 6 belongs to item 10 + 6 - 4 = 12.
  const int first = static_cast<int>(command.fields.size()) + 1;
  if (!command.repeat_by || n < first) return 0;
  return number_of(line.field(2, command.fields[0].capacity)) + n - first;
}

// What the fields a line leaves off make it do, as the writer reads them.
std::string missing_consequence(const ResultCommand& command, const ScriptLine& line, const FieldsRead& read) {
  // Each value is read from the line although the line lacks the field: the reading repeats the
  // last field given, and the message shows the effect of that repeat.
  std::vector<std::string> parts;
  for (int n : read.missing) {
    const ScriptField& row = field_of(command.fields, n);
    const std::string text = line.field(n, row.capacity);
    // 0 doubles as "not a repeated field". This works because lines whose item number is not
    // positive are dropped before this function is called.
    if (const int item = repeated_item(command, line, n)) {
      parts.push_back("item " + std::to_string(item) + " writes \"" + text + "\" when it is checked");
      continue;
    }
    switch (row.kind) {
      // When a check box line ends just before this text, the text repeats the one for the other
      // state. A line that gives only "Yes" writes "Yes" whether the box is checked or not, so the
      // answer says nothing.
      case FieldKind::Text:
        if (command.reads == ResultReads::Literal)
          parts.push_back("the line writes \"" + text + "\"");
        else if (command.reads == ResultReads::Check && read.given == n - 1)
          parts.push_back("\"" + text + "\" is written whether the box is checked or not");
        else
          parts.push_back("the " + std::string(row.name) + " is \"" + text + "\"");
        break;
      // What the value means depends on the source keyword: with the first keyword it is the
      // number of an edit box, with the others it is what gets stored. The source is compared
      // without regard to case.
      case FieldKind::Value: {
        const int source = field_with(command, FieldKind::Keyword);
        const ScriptField& source_spec = field_of(command.fields, source);
        const bool edit = upper(line.field(source, source_spec.capacity)) == source_spec.keywords.front();
        parts.push_back(edit ? "the item number reads as " + std::to_string(number_of(text)) +
                                   ", an edit box no dialog has, so the empty text is stored"
                             : "the value stored is \"" + text + "\"");
        break;
      }
      // For a line that ends at the module name, that name is repeated as the argument line.
      case FieldKind::ArgumentLine:
        parts.push_back("the module is started with the argument line \"" + text + "\"");
        break;
      default:
        parts.push_back("the " + std::string(row.name) + " is \"" + text + "\"");
        break;
    }
  }
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i];
  return out;
}

bool same_name_ignoring_case(const std::string& a, const std::string& b) {
  // The sizes are compared first because this form of std::equal reads as many characters from b
  // as a has. The casts matter too: tolower is undefined for a negative char.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A CN line: the module it names, and when that is the questionnaire module
// again, the argument line it gets and the questionnaire it starts.
void check_chain(Context& context, const std::string& file, const ScriptLine& line, const ResultCommand& command,
                 const FieldsRead& read) {
  // Follows the line as far as it can be known: the module must be found, it must be the
  // questionnaire module, and then its argument line is split into the two scripts of the next
  // questionnaire. Findings point to this line, and the pair is queued in context.pending instead
  // of being checked at once.
  const int module_field = field_with(command, FieldKind::Module);
  const int param_field = field_with(command, FieldKind::ArgumentLine);
  const std::string module = line.field(module_field, field_of(command.fields, module_field).capacity);
  const auto found = find_module_file(module, context.options().module_folders);
  if (!found) {
    context.report(file, line.number, Severity::Error,
                   "module \"" + module + "\" cannot be found" +
                       (module != trim(module) ? " (it has blanks around it)" : "") + ": the chain ends here",
                   "chain-module");
    return;
  }
  // Only the file name is compared, not its folder. The argument line of any other module has its
  // own meaning and is left alone.
  if (!same_name_ignoring_case(found->filename().string(), context.options().questionnaire_module)) return;
  if (read.given < param_field) return;  // reported as a field left off

  const std::string param = line.field(param_field, field_of(command.fields, param_field).capacity);
  std::string extra;
  // Gathers the fields after the argument line with their commas. For a line that goes on with
  // A.DLG,B.RES outside quotes, param is "A.DLG" and extra is ",B.RES"; joined, they give the text
  // the message tells the author to quote.
  for (int n = param_field + 1; n <= read.given; ++n) extra += "," + line.field(n);
  // A comma outside quotes ended the argument line: the rest is not passed.
  if (!extra.empty()) {
    context.report(file, line.number, Severity::Error,
                   "the argument line \"" + param + "\" ends at the comma before \"" + extra.substr(1) +
                       "\", which is not passed to the module; put the whole argument line in double quotes: \"" +
                       param + extra + "\"",
                   "chain-unquoted");
  }
  // From here on the shortened text is used, so that the questionnaire followed is the one that
  // would really start, even when the cut falls inside a script's name.
  const std::string kept = as_module_reads(param);
  if (kept.size() < param.size())
    context.report(file, line.number, Severity::Error,
                   "the argument line is " + std::to_string(param.size()) +
                       " characters long: the module reads only its first " + std::to_string(kept.size()) + ", \"" +
                       kept + "\"",
                   "chain-argline-long");
  // The argument line is split by the same field reader as a script line. It has no command code,
  // so the dialog script is field 1 and the result script field 2.
  ScriptLine args;
  args.number = line.number;
  args.text = kept;
  const auto names = argument_line_fields();
  // The file and line of this command go with the pair; when one of the scripts cannot be opened,
  // its own check then stays silent and leaves the message to this line.
  ScriptPair next{args.field(1, names[0].capacity), args.field(2, names[1].capacity), file, line.number};
  // With one field only, reading field 2 repeats the dialog script's name. It is cleared so that
  // the dialog script is not taken for a result script and checked as one. When a comma cut the
  // argument line short, that message already explains the lack, so no second one is given.
  if (args.field_count() < 2) {
    if (extra.empty())
      context.report(file, line.number, Severity::Error,
                     "the argument line \"" + kept + "\" names no result script: the questionnaire it starts takes \"" +
                         next.dialog_script + "\" as its result script too",
                     "chain-no-result");
    next.result_script.clear();
  }
  // Added without comparing it with earlier pairs, so a questionnaire that chains back to itself
  // is queued too; check_pending sees to it that each script is checked once. Adding to the end of
  // a deque leaves pointers to its elements valid.
  context.pending.push_back(next);
}

// `writes`: a later line would write into the answers file. A header that
// chooses none is how a script that only stores and adds to records is
// written; with writing lines below it, it is most likely a misspelt code.
void check_header(Context& context, const std::string& file, const ScriptLine& header, bool writes) {
  const auto fields = header_fields();
  // No 1 is added here, unlike for a command: the header's list already includes its field 1.
  const int expected = static_cast<int>(fields.size());
  const std::string output = upper(header.field(2, fields[1].capacity));
  const auto outputs = output_code_rows();
  const auto row = std::find_if(outputs.begin(), outputs.end(), [&](const OutputCode& o) { return o.code == output; });
  if (row == outputs.end()) {
    std::string codes;
    for (std::size_t i = 0; i < outputs.size(); ++i) codes += (i ? ", " : "") + std::string(outputs[i].code);
    // Without writing lines the choice may be deliberate, for a script that only stores values, so
    // it is a warning. With them the answers are lost, so it is an error.
    context.report(file, header.number, writes ? Severity::Error : Severity::Warning,
                   "output code \"" + header.field(2, fields[1].capacity) + "\" is none of " + codes +
                       ": no answers file is written (record commands still act)" +
                       (writes ? ", and the writing lines below write nothing" : ""),
                   "output-code");
    // No answers file is opened, so the name that follows has no effect and is not checked.
    return;
  }
  // The header's fields are numbered from 1 like a command's: field 1 is its
  // first entry.
  const std::span<const ScriptField> after_first = fields.subspan(1);
  // The list is passed without its first entry because check_fields takes the first entry it gets
  // as field 2.
  const FieldsRead read = check_fields(context, file, header, after_first, true, expected, false, "");
  const bool numbered = row->opens == AnswersFile::Numbered;
  const std::string name = header.field(3, fields[2].capacity);
  // The name read is then a repeat of the last field given. The message shows where the answers
  // would go, and the checks of the name are skipped because the author did not write it there.
  if (!read.missing.empty()) {
    report_missing(
        context, file, header, read, after_first, Severity::Error, "the header",
        std::string(numbered ? "the answers go into the folder \"" : "the answers go into the file \"") + name + "\"");
    return;
  }
  if (!check_file_name(context, file, header, name, numbered ? "folder" : "answers file")) return;
  // The two outcomes differ for the caller: a numbered answers folder that cannot be used shows a
  // message, while a single answers file fails silently.
  check_target(context, file, header, name, numbered,
               numbered ? "the caller sees \"Can't Open File\" and no answers are written"
                        : "no answers are written, and the module says nothing");
}

// Lines in the order the list box sorts its items.
bool in_sorted_order(const std::vector<ScriptLine>& entries) {
  // Compares without regard to case, so apple, Banana, cherry is in order although a byte
  // comparison would put Banana first. Equal neighbours are accepted, and a list of no lines or
  // one line is always sorted.
  return std::is_sorted(entries.begin(), entries.end(), [](const ScriptLine& a, const ScriptLine& b) {
    return lstrcmpi(a.text.c_str(), b.text.c_str()) < 0;
  });
}

// A whole number as the command engine takes an amount: decimal digits only.
bool engine_number(const std::string& text) {
  // The empty text is ruled out separately because all_of is true for an empty range. A sign, a
  // blank or a decimal point makes the amount fail.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Needs context.items and dialog_read from the dialog script's check. The first line is the
// header; the others are commands taken in order, because the record they build up (delimiters,
// open quotes, edit answers) carries over from line to line.
void check_result_script(Context& context, const std::string& file) {
  const auto lines = read_script(file);
  if (!lines) {
    if (context.current && !context.current->origin_file.empty()) return;  // said on the CN line
    context.report(file, 0, Severity::Error,
                   "the result script cannot be opened (" + unopened_reason(file) + "): no answers are written",
                   "no-script");
    return;
  }
  // The first line is the header and not a command, hence false.
  check_bytes(context, file, false);
  // The header and the loop's starting point below both need at least one line.
  if (lines->empty()) {
    context.report(file, 0, Severity::Error, "the result script is empty: no answers file is chosen", "output-code");
    return;
  }
  const auto commands = result_commands();
  // Looks ahead for a line that writes into the answers file, since that decides how serious a bad
  // output code in the header is. Adding to records, storing and chaining do not count, nor do
  // unknown codes.
  const bool writes = std::any_of(lines->begin() + 1, lines->end(), [&](const ScriptLine& line) {
    const ResultCommand* command = find_row(commands, line.code());
    return command != nullptr && command->reads != ResultReads::AddValue && command->reads != ResultReads::Store &&
           command->reads != ResultReads::Chain;
  });
  check_header(context, file, lines->front(), writes);
  std::vector<std::string_view> codes;
  for (const ResultCommand& c : commands) codes.push_back(c.code);
  const auto assignments = assignment_names();
  Record record;
  for (auto it = lines->begin() + 1; it != lines->end(); ++it) {
    const ScriptLine& line = *it;
    if (!check_code(context, file, line, codes)) continue;
    const ResultCommand* command = find_row(commands, line.code());
    if (command == nullptr) continue;
    int expected = static_cast<int>(command->fields.size()) + 1;
    // The length of such a line depends on its own count. With the count in field 3 and a value of
    // 4, seven fields are expected: the code, the item, the count and four texts. A negative count
    // adds none.
    if (command->repeat_by) {
      const int count =
          number_of(line.field(command->repeat_by, field_of(command->fields, command->repeat_by).capacity));
      expected = command->repeat_by + std::max(count, 0);
    }
    const bool repeat = command->reads == ResultReads::Repeat;
    const bool store = command->reads == ResultReads::Store;
    // Numbers must be positive here, so a negative item number is treated like 0. For a repeat
    // command the common message is suppressed, as the count gets its own below.
    const FieldsRead read = check_fields(context, file, line, command->fields, true, expected, repeat,
                                         store ? "the source is taken as a literal" : "");
    if (repeat) {
      const int count = number_of(line.field(2, command->fields[0].capacity));
      if (count <= 0)
        context.report(file, line.number, Severity::Warning,
                       "the count reads as " + std::to_string(count) + ": the line writes nothing", "count-zero");
      // A line end finishes the record, so its edit answers are judged now, with every delimiter
      // on that record already seen.
      if (command->repeats == '\n') close_record(context, file, record);
      if (command->repeats == '\t') record.delimited = true;
      // Only an odd count changes the state: one mark opens or closes the field, while two leave
      // it as it was. The comparison acts as an exclusive or, and a count of 0 or less writes
      // nothing and is skipped.
      if (command->repeats == '"' && count > 0) record.quote_open = (count % 2 == 1) != record.quote_open;
      continue;
    }
    // check_fields has reported the number; going on would look up items with numbers of 0 or
    // less.
    if (!read.zero.empty()) continue;
    report_missing(context, file, line, read, command->fields, Severity::Error, line.code(),
                   missing_consequence(*command, line, read), [&](int n) {
                     // Texts repeated per item are named by their item, such as "the text for item
                     // 12 (field 6)", since the field list has a single name for them all.
                     const int item = repeated_item(*command, line, n);
                     return item ? "the text for item " + std::to_string(item) + " (field " + std::to_string(n) + ")"
                                 : field_name(command->fields, n);
                   });
    const auto given = [&](int n) { return n != 0 && n <= read.given; };
    switch (command->reads) {
      case ResultReads::Literal:
        // A comma in the literal separates fields for the whole record, including answers written
        // before this line.
        if (line.field(2).find(',') != std::string::npos) record.delimited = true;
        break;
      case ResultReads::UserVariable:
      case ResultReads::SystemVariable:
        if (given(2)) check_variable(context, file, line, line.field(2), command->reads == ResultReads::SystemVariable);
        break;
      case ResultReads::AddValue: {
        const int amount_field = field_with(*command, FieldKind::Amount);
        const std::string amount = line.field(amount_field, field_of(command->fields, amount_field).capacity);
        const int value = number_of(amount);
        // Chooses only the wording: "-5" is called not positive, while an amount without any digit
        // is called not a number.
        const bool digits = std::any_of(amount.begin(), amount.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (value <= 0)
          context.report(
              file, line.number, Severity::Warning,
              "the amount \"" + amount + "\" is " + (digits ? "not positive" : "not a number") + ": nothing is sent",
              "av-amount");
        else if (!engine_number(amount))
          context.report(
              file, line.number, Severity::Warning,
              "the amount \"" + amount + "\" is not a number: the module sends it as written, since it reads as " +
                  std::to_string(value) + ", and the command engine refuses it; write " + std::to_string(value),
              "av-amount");
        // The name must match exactly, case included. Blanks around it are mentioned before a
        // similar name is suggested, and a name left off is not judged here.
        const int name_field = field_with(*command, FieldKind::EngineField);
        const std::string name = line.field(name_field);
        if (given(name_field) && std::find(assignments.begin(), assignments.end(), name) == assignments.end())
          context.report(
              file, line.number, Severity::Warning,
              "\"" + name + "\" is no field the command engine can add to" +
                  (name != trim(name)                   ? " (it has blanks around it)"
                   : nearest(name, assignments).empty() ? ""
                                                        : " (did you mean \"" + nearest(name, assignments) + "\"?)"),
              "av-field");
        break;
      }
      case ResultReads::Store: {
        const int name_field = field_with(*command, FieldKind::Assignment);
        const std::string name = line.field(name_field);
        // The hints are tried from the most certain to the least: the same name with blanks, then
        // a known name behind the prefix USER, then the nearest spelling. As nearest() ignores
        // case, a name in the wrong case gets the right one as its hint.
        if (std::find(assignments.begin(), assignments.end(), name) == assignments.end()) {
          std::string message = "SV cannot store into \"" + name + "\": nothing is stored";
          if (std::find(assignments.begin(), assignments.end(), trim(name)) != assignments.end())
            message += " (it has blanks around it; write \"" + trim(name) + "\")";
          else if (name.rfind("USER", 0) == 0 &&
                   std::find(assignments.begin(), assignments.end(), name.substr(4)) != assignments.end())
            message += " (SV takes " + name.substr(4) + " where UI takes " + name + ")";
          else if (const std::string hint = nearest(name, assignments); !hint.empty())
            message += " (did you mean \"" + hint + "\"?)";
          context.report(file, line.number, Severity::Error, message, "unknown-variable");
        }
        const int source_field = field_with(*command, FieldKind::Keyword);
        const ScriptField& source = field_of(command->fields, source_field);
        const int value_field = field_with(*command, FieldKind::Value);
        // With the first source keyword the value is an item number, and that item must be an edit
        // box. The other sources do not refer to an item in the dialog.
        if (given(value_field) && upper(line.field(source_field, source.capacity)) == source.keywords.front())
          check_item(context, file, line,
                     number_of(line.field(value_field, field_of(command->fields, value_field).capacity)),
                     ItemKind::Edit, command->code);
        break;
      }
      case ResultReads::Chain:
        check_chain(context, file, line, *command, read);
        break;
      // The commands left over each read a dialog item whose number is in field 2.
      default: {
        const int n = number_of(line.field(2, command->fields[0].capacity));
        const ItemKind kind = *needed_kind(command->reads);
        if (command->reads == ResultReads::Radio) {
          const int count =
              number_of(line.field(command->repeat_by, field_of(command->fields, command->repeat_by).capacity));
          // Empty until the first radio button of the run is found, so that one has nothing to be
          // compared with.
          std::optional<int> group;
          // The run covers consecutive numbers: item 10 with a count of 3 reads items 10, 11 and
          // 12. Each is checked by itself before the groups are compared.
          for (int i = 0; i < count; ++i) {
            check_item(context, file, line, n + i, kind, command->code);
            const auto found = context.items.find(n + i);
            // Such an item has no radio group to compare, so the comparison goes on with the next
            // radio button.
            if (found == context.items.end() || found->second.kind != ItemKind::Radio) continue;
            if (group && *group != found->second.group)
              context.report(file, line.number, Severity::Error,
                             "radio buttons " + std::to_string(n) + " to " + std::to_string(n + count - 1) +
                                 " are not one group: more than one of them can be checked",
                             "radio-run");
            // Keeping the latest group gives one finding per change: groups 0, 0, 1, 1 are
            // reported once, at the third button.
            group = found->second.group;
          }
        } else {
          check_item(context, file, line, n, kind, command->code);
        }
        // Judged only when the record closes, because a later literal or tab may still make it
        // delimited.
        if (command->reads == ResultReads::Edit) record.answers.push_back({line.number, n, record.quote_open});
        if ((command->reads == ResultReads::List || command->reads == ResultReads::MultiList) && given(3)) {
          const std::string list = line.field(3);
          const bool named = check_file_name(context, file, line, list, "list file");
          // Nothing is read for a device name, so the test below needs `named` to tell that case
          // from a file that does not open.
          const auto entries = named ? read_script(list) : std::nullopt;
          if (named && !entries)
            context.report(
                file, line.number, Severity::Error,
                "list file \"" + list + "\" cannot be opened (" + unopened_reason(list) + "): nothing is written",
                "list-file");
          // The line written is the file's at the position the caller chose in
          // the sorted list box: the two agree only when the file is sorted too.
          if (entries && !in_sorted_order(*entries))
            context.report(file, line.number, Severity::Warning,
                           "list file \"" + list +
                               "\" is not in sorted order: the list box shows its items sorted, and " +
                               std::string(command->code) +
                               " writes the file's line at the position chosen there, so another line "
                               "than the one the caller chose is written",
                           "list-order");
          const auto item = context.items.find(n);
          // Names are compared as text without regard to case, so the same file written with and
          // without its drive counts as two. Items without a list file are passed over.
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
  // The last record may have no line end after it, and its answers would otherwise go without a
  // warning.
  close_record(context, file, record);
}

}  // namespace ventarw::check
