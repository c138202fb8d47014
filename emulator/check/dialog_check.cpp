// Checks of a dialog script, line by line, as the dialog builder will read
// it, with each command's fields taken from the builder's own rows; also
// records the answerable items for the result script's checks.
#include <algorithm>
#include <optional>

#include "emulator/check/context.h"
#include "emulator/check/encoding_check.h"
#include "questionnaire/item_id.h"
#include "questionnaire/script_vocabulary.h"

namespace ventarw::check {

namespace {

// Gives the answerable kind for a command, or none for what a caller cannot answer, such as the
// caption line, buttons, fixed texts and group markers. Only commands with a kind are entered in
// context.items, so a result command that names the number of a fixed text is told that the dialog
// does not make the item.
std::optional<ItemKind> item_kind(DialogMakes makes) {
  switch (makes) {
    case DialogMakes::Edit:
      return ItemKind::Edit;
    case DialogMakes::Check:
      return ItemKind::Check;
    case DialogMakes::Radio:
      return ItemKind::Radio;
    case DialogMakes::List:
      return ItemKind::List;
    case DialogMakes::MultiList:
      return ItemKind::MultiList;
    case DialogMakes::Combo:
      return ItemKind::Combo;
    default:
      return std::nullopt;
  }
}

// How findings speak of what a command makes. Columns: what it makes, the
// item, how its text field shows, what a keyword field that matches none
// does. Indexed by DialogMakes.
struct Made {
  // made() indexes the table by the enum's value and does not compare this column, so the rows
  // must stand in the order of DialogMakes, with one row for each value.
  DialogMakes makes;
  const char* item;
  const char* text_shows;
  // Handed to check_fields for its message on a keyword that matches none; empty for rows whose
  // lines need no such message.
  const char* keyword_missed;
};
// clang-format off
constexpr Made kMade[] = {
  {DialogMakes::Dialog,     "the dialog",         "has the caption", ""},
  {DialogMakes::Button,     "the button",         "is labelled",     "no button is made"},
  {DialogMakes::Edit,       "the box",            "shows",           "the box starts empty"},
  {DialogMakes::Static,     "the text",           "shows",           ""},
  {DialogMakes::Shade,      "the panel",          "shows",           ""},
  {DialogMakes::Check,      "the check box",      "is labelled",     "the box starts unchecked"},
  {DialogMakes::Radio,      "the radio button",   "is labelled",     "the button starts unchecked"},
  {DialogMakes::List,       "the list box",       "shows",           ""},
  {DialogMakes::MultiList,  "the list box",       "shows",           ""},
  {DialogMakes::Combo,      "the drop-down list", "shows",           ""},
  {DialogMakes::Group,      "the group marker",   "shows",           ""},
  {DialogMakes::UserText,   "the text",           "shows",           ""},
  {DialogMakes::SystemText, "the text",           "shows",           ""},
};
// clang-format on
const Made& made(DialogMakes makes) { return kMade[static_cast<int>(makes)]; }

// The field number of the first field of this kind; 0 when there is none.
int field_with(const DialogCommand& command, FieldKind kind) {
  // Field 1 is the command code, so entry 0 of the list is field 2. That leaves 0 free to mean "no
  // such field", which the callers' given() test relies on.
  for (std::size_t i = 0; i < command.fields.size(); ++i)
    if (command.fields[i].kind == kind) return static_cast<int>(i) + 2;
  return 0;
}

// What the fields left off make of the item, as the builder reads them.
std::string missing_consequence(const DialogCommand& command, const ScriptLine& line, const FieldsRead& read) {
  const Made& m = made(command.makes);
  std::vector<std::string> parts;
  for (int n : read.missing) {
    const ScriptField& row = field_of(command.fields, n);
    // A field left off does not read as empty: it repeats the last field the line gives, cut to
    // this field's own buffer. The messages quote that value, since it is what the item ends up
    // with.
    const std::string text = line.field(n, row.capacity);
    const int value = number_of(text);
    switch (row.kind) {
      case FieldKind::LineCount:
        // With a height per line, the count is also shown in units: at 10 units per line a list
        // box of 3 reads "the list box is 3 lines, 30 units high". An edit box of one line is
        // described without units.
        if (command.per_line) {
          const bool one = command.makes == DialogMakes::Edit && value == 1;
          parts.push_back(std::string(m.item) + " is " + std::to_string(value) + (value == 1 ? " line" : " lines") +
                          (one ? "" : ", " + std::to_string(value * command.per_line) + " units") + " high");
          break;
        }
        // Without a height per line the count is named like any other number.
        [[fallthrough]];
      case FieldKind::Number:
        parts.push_back("the " + std::string(row.name) + " is " + std::to_string(value));
        break;
      case FieldKind::Text:
        parts.push_back(std::string(m.item) + " " + m.text_shows + " \"" + text + "\"");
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

// The list box sorts what it shows; whether its file must be in that order
// too is the result script's LB and LM lines' to say (in_sorted_order).
void check_list_file(Context& context, const std::string& file, const ScriptLine& line, const std::string& list) {
  // A device name has no file behind it to open, so the check ends there.
  if (!check_file_name(context, file, line, list, "list file")) return;
  const auto entries = read_script(list);
  if (!entries) {
    context.report(file, line.number, Severity::Error,
                   "list file \"" + list + "\" cannot be opened (" + unopened_reason(list) + "): the list stays empty",
                   "list-file");
    return;
  }
  // This overload takes the whole file and skips one already in encoding_checked, so a list that
  // fills several items is warned about once.
  check_encoding(context, list, *entries);
}

// Joins the keywords for a message, with `last` in place of the final comma: A, B and C with " or
// " give "A, B or C". The first keyword is tested first, so a single one stands alone.
std::string words(std::span<const std::string_view> keywords, const char* last) {
  std::string out;
  for (std::size_t i = 0; i < keywords.size(); ++i)
    out += (i == 0 ? "" : i + 1 == keywords.size() ? last : ", ") + std::string(keywords[i]);
  return out;
}

}  // namespace

// Besides reporting, this fills context.items and sets dialog_read, which check_result_script
// needs, so the dialog has to be read before its result script. It still does so while the context
// is muted. It does not clear either one at the start, so they must hold nothing of another
// questionnaire when it is called.
void check_dialog_script(Context& context, const std::string& file) {
  const auto lines = read_script(file);
  if (!lines) {
    if (context.current && !context.current->origin_file.empty()) return;  // said on the CN line
    context.report(file, 0, Severity::Error,
                   "the dialog script cannot be opened (" + unopened_reason(file) + "): no dialog is shown",
                   "no-script");
    return;
  }
  // Set as soon as the script opens, so that a dialog with no answerable items still counts as
  // known and result commands that read an item are reported.
  context.dialog_read = true;
  check_bytes(context, file, true);
  const auto commands = dialog_commands();
  std::vector<std::string_view> codes;
  for (const DialogCommand& c : commands) codes.push_back(c.code);
  bool has_ds = false, has_ok = false, ended = false;
  int group = 0;
  for (const ScriptLine& line : *lines) {
    if (!check_code(context, file, line, codes)) continue;
    const DialogCommand* command = find_row(commands, line.code());
    if (command == nullptr) continue;
    // One more than the listed fields, because the code counts as field 1.
    const int expected = static_cast<int>(command->fields.size()) + 1;
    // Also passed as quiet_zero: a zero in a DS line gets its own, stronger message below instead
    // of the common one.
    const bool dialog = command->makes == DialogMakes::Dialog;
    const FieldsRead read = check_fields(context, file, line, command->fields, false, expected, dialog,
                                         made(command->makes).keyword_missed);
    if (!read.zero.empty() && dialog) {
      context.report(file, line.number, Severity::Error,
                     field_name(command->fields, read.zero.front()) +
                         " reads as 0, and a DS line with a field of 0 ends the dialog here: nothing after it "
                         "is read and no dialog is shown",
                     "ds-zero");
      // Keeps the closing checks from complaining about a DS line or an OK button that may stand
      // further down, unread.
      ended = true;
      context.dialog_read = false;  // no dialog is shown, so no result script runs against it
      break;
    }
    // A line with a required number of 0 makes no item. It therefore must not take up an item
    // number, count as the OK button or start a new group; check_fields has already reported it.
    if (!read.zero.empty()) continue;
    // A text left off only shows wrong; any other field changes what the item is.
    const bool texts_only = std::all_of(read.missing.begin(), read.missing.end(),
                                        [&](int n) { return field_of(command->fields, n).kind == FieldKind::Text; });
    report_missing(context, file, line, read, command->fields, texts_only ? Severity::Warning : Severity::Error,
                   line.code(), missing_consequence(*command, line, read));
    // True when the line really has field n, as opposed to a value repeated from its last field.
    // Number 0 means that the command has no such field.
    const auto given = [&](int n) { return n != 0 && n <= read.given; };
    const int text_field = field_with(*command, FieldKind::Text);
    const int keyword_field = field_with(*command, FieldKind::Keyword);
    switch (command->makes) {
      case DialogMakes::Dialog:
        has_ds = true;
        break;
      case DialogMakes::Button: {
        const ScriptField& row = field_of(command->fields, keyword_field);
        const std::string kind = line.field(keyword_field, row.capacity);
        // Button kinds are compared exactly as written, case included, unlike the keywords of edit
        // boxes and check marks below.
        const bool known = std::find(row.keywords.begin(), row.keywords.end(), kind) != row.keywords.end();
        if (known && kind == row.keywords.front()) has_ok = true;  // the first kind, OK, sends the answers
        // A kind that matches once its blanks are removed still makes no button, but check_fields
        // reports the blanks, so the message below is held back.
        const bool blank = std::find(row.keywords.begin(), row.keywords.end(), trim(kind)) != row.keywords.end();
        if (!known && !blank && given(keyword_field))
          context.report(
              file, line.number, Severity::Error,
              "button kind \"" + kind + "\" creates nothing: write " + words(row.keywords, " or ") + " in capitals",
              "button-kind");
        break;
      }
      case DialogMakes::Edit: {
        const ScriptField& kind_row = field_of(command->fields, keyword_field);
        const std::string kind = upper(line.field(keyword_field, kind_row.capacity));
        // True only for a kind that is written in the line and recognised. With any other, the box
        // starts empty and the default value has no effect, so there is nothing in it to check.
        const bool chosen = given(keyword_field) && std::find(kind_row.keywords.begin(), kind_row.keywords.end(),
                                                              kind) != kind_row.keywords.end();
        const int value_field = field_with(*command, FieldKind::DefaultValue);
        // The value then repeats the line's last field. A line that ends at the kind uses the
        // kind's own word as the starting text, or as the name of the variable to look up.
        if (chosen && !given(value_field)) {
          const std::string repeated = line.field(value_field);
          context.report(file, line.number, Severity::Warning,
                         field_name(command->fields, value_field) + " is left off and repeats " +
                             field_name(command->fields, read.given) + ", \"" + repeated + "\": " +
                             (kind == kind_row.keywords.front()
                                  ? "the box starts with the text \"" + repeated + "\""
                                  : "it names the variable \"" + repeated + "\", which gives the empty text") +
                             "; write \"\" for an empty one",
                         "missing-field");
        }
        // The default kinds after the first name a variable: user, then system.
        else if (chosen && kind != kind_row.keywords.front())
          check_variable(context, file, line, line.field(value_field), kind == kind_row.keywords.back());
        break;
      }
      case DialogMakes::Check:
      case DialogMakes::Radio: {
        const ScriptField& mark = field_of(command->fields, keyword_field);
        const std::string read_as = upper(line.field(keyword_field, mark.capacity));
        // With the mark left off, the label is read in its place. If X were a marking keyword, a
        // button labelled "x" with no mark field would start checked. Labels that match no keyword
        // cause no harm and are not reported.
        if (!given(keyword_field) && given(text_field) &&
            std::find(mark.keywords.begin(), mark.keywords.end(), read_as) != mark.keywords.end())
          context.report(file, line.number, Severity::Warning,
                         field_name(command->fields, keyword_field) + " is left off and repeats " +
                             field_name(command->fields, read.given) + ", \"" + line.field(keyword_field) +
                             "\": the button starts checked",
                         "missing-field");
        break;
      }
      case DialogMakes::UserText:
      case DialogMakes::SystemText: {
        const int name = field_with(
            *command, command->makes == DialogMakes::UserText ? FieldKind::UserVariable : FieldKind::SystemVariable);
        // A name left off is covered by report_missing; checking its repeated value would add a
        // second finding about a name the author never wrote.
        if (given(name))
          check_variable(context, file, line, line.field(name), command->makes == DialogMakes::SystemText);
        break;
      }
      case DialogMakes::List:
      case DialogMakes::MultiList:
      case DialogMakes::Combo: {
        const int list = field_with(*command, FieldKind::FileName);
        if (given(list)) check_list_file(context, file, line, line.field(list));
        break;
      }
      case DialogMakes::Group:
        // Items take the number current when they are read, so two radio buttons with a marker
        // between them get groups 0 and 1. The result check compares these numbers for runs of
        // radio buttons.
        ++group;
        break;
      default:
        break;
    }
    if (const auto kind = item_kind(command->makes)) {
      // For each answerable item, field 2 holds its number.
      const int n = number_of(line.field(2, field_of(command->fields, 2).capacity));
      const int lines_field = field_with(*command, FieldKind::LineCount);
      // Commands without a line count are recorded as one line. The result check uses more than
      // one to warn that line breaks in an answer would split a record.
      const int line_count =
          lines_field ? number_of(line.field(lines_field, field_of(command->fields, lines_field).capacity)) : 1;
      const int list = field_with(*command, FieldKind::FileName);
      // The first line to use a number keeps it: a duplicate is reported and not stored, so later
      // checks of the result script compare against the first item's kind and list file.
      if (auto found = context.items.find(n); found != context.items.end())
        context.report(file, line.number, Severity::Error,
                       "item number " + std::to_string(n) + " is used again (first on line " +
                           std::to_string(found->second.line) + "): both items get the identifier " +
                           std::to_string(item_id(n)),
                       "duplicate-item");
      else
        context.items.emplace(
            n, DialogItem{*kind, line.number, group, line_count, list ? line.field(list) : std::string()});
    }
  }
  if (ended) return;
  if (!has_ds)
    context.report(file, 0, Severity::Warning, "the dialog script has no DS line: the dialog gets no caption or size",
                   "no-ds");
  if (!has_ok)
    context.report(file, 0, Severity::Error, "the dialog has no OK button: the caller cannot send the answers",
                   "no-ok");
}

}  // namespace ventarw::check
