// What the checker learns from a dialog script and carries over to its
// result script (the answerable items, their kinds and groups), the
// questionnaires the result scripts chain to, and the findings so far.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/check/check.h"
#include "emulator/check/script_text.h"
#include "questionnaire/command_fields.h"

namespace ventarw::check {

// The engine's row for a command code, or none: rows are compared in order.
template <class Row>
const Row* find_row(const std::vector<Row>& rows, const std::string& code) {
  for (const Row& row : rows)
    if (code == row.code) return &row;
  return nullptr;
}

// The bytes a UTF-8 editor may put before the first character.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The kinds of answerable item, as the dialog script's codes make them.
enum class ItemKind { Edit, Check, Radio, List, MultiList, Combo };
const char* kind_name(ItemKind kind);
// The kind's name with its article: "an edit box", "a check box".
std::string a_kind(ItemKind kind);
// "an" or "a" for the word that follows.
const char* article(std::string_view word);

struct DialogItem {
  ItemKind kind;
  unsigned line;
  int group;              // items between the same group markers share it
  int lines = 1;          // edit boxes: the number of lines
  std::string list_file;  // list boxes and drop-down lists
};

// A questionnaire to check: its two scripts, and the CN line that starts it
// (none for the one the command line names).
struct ScriptPair {
  std::string dialog_script;
  std::string result_script;
  std::string origin_file;  // the result script whose CN line starts it; "" none
  unsigned origin_line = 0;
};

class Context {
 public:
  Context(const Options& options, std::vector<Finding>& findings) : options_(options), findings_(findings) {}

  // A finding on a line of `file` (a DOS name; "" the argument line). While
  // muted (a script already checked, read again for its items) nothing is kept.
  void report(const std::string& file, unsigned line, Severity severity, std::string message, const char* code);
  const Options& options() const { return options_; }
  bool muted = false;

  // The current questionnaire's dialog.
  std::map<int, DialogItem> items;  // by item number, the first line that made it
  bool dialog_read = false;         // items is known

  std::set<std::string> encoding_checked;  // list files whose bytes were checked against the code page

  // Every questionnaire met, in the order it is checked; each script's
  // findings are reported once.
  std::deque<ScriptPair> pending;
  std::set<std::string> checked_dialogs, checked_results;  // upper-cased DOS names
  const ScriptPair* current = nullptr;

 private:
  const Options& options_;
  std::vector<Finding>& findings_;
  std::map<std::string, std::string> paths_;  // DOS name to the path shown
};

// The checks common to both scripts' lines: length, code blanks, unknown
// codes. False when the line has no code worth checking further.
bool check_code(Context& context, const std::string& file, const ScriptLine& line,
                const std::vector<std::string_view>& codes);
// The file's bytes as a whole: a UTF-8 byte-order mark before the first code
// (`code_first`: the first line starts with a command code), carriage
// returns that end lines on their own.
void check_bytes(Context& context, const std::string& file, bool code_first);

// How a line's fields read against its command's fields.
struct FieldsRead {
  int given = 0;             // fields the line delimits, the code included
  int expected = 0;          // fields the command reads, the code included
  std::vector<int> zero;     // required numbers that read as 0 (not positive in a result script)
  std::vector<int> missing;  // fields the command reads that the line leaves off (not the optional ones)
};
// Field n (from 2) of a command's field list; a repeated last field stands
// for every field past the list.
const ScriptField& field_of(std::span<const ScriptField> fields, int n);
// Reads the first `expected` fields of one line: numbers too long for their
// buffer, required numbers that read as 0 (reported unless `quiet_zero`),
// fields cut to their buffer, keywords with blanks around them
// (`keyword_missed` says what a keyword that matches none does).
FieldsRead check_fields(Context& context, const std::string& file, const ScriptLine& line,
                        std::span<const ScriptField> fields, bool positive, int expected, bool quiet_zero,
                        const std::string& keyword_missed);
// The fields a line leaves off, and what they read as: `subject` names the
// line ("EB"), `consequence` says what that does; `name_of` names a field
// where field_name would not.
using FieldNamer = std::function<std::string(int)>;
void report_missing(Context& context, const std::string& file, const ScriptLine& line, const FieldsRead& read,
                    std::span<const ScriptField> fields, Severity severity, const std::string& subject,
                    const std::string& consequence, const FieldNamer& name_of = {});
// The name of field n of a line, "the command code" for field 1.
std::string field_name(std::span<const ScriptField> fields, int n);

// A field longer than the buffer that receives it.
void check_capacity(Context& context, const std::string& file, const ScriptLine& line, int field,
                    const ScriptField& row);
// A file name a script gives: blanks around it, a device name, a name
// without a drive letter. False for a device name, where there is no file to
// check further.
bool check_file_name(Context& context, const std::string& file, const ScriptLine& line, const std::string& name,
                     const char* what);
// A user or system variable name; hints at the other table, at case and at
// blanks.
void check_variable(Context& context, const std::string& file, const ScriptLine& line, const std::string& name,
                    bool system);
// An answers file, folder or list file that a script writes into: its drive
// mapped, its folder there. `folder` when the name is itself the folder.
bool check_target(Context& context, const std::string& file, const ScriptLine& line, const std::string& name,
                  bool folder, const std::string& consequence);

// Why a script or list file does not open, with the host path it leads to:
// "its drive D: is not mapped: give --drive D=DIR" or "/srv/A.DLG: no such
// file or directory".
std::string unopened_reason(const std::string& dos_name);

std::string trim(const std::string& text);
// An argument line as the host hands it to the module: cut to the buffer the
// module gives, by the host's own copy.
std::string as_module_reads(const std::string& argline);

void check_dialog_script(Context& context, const std::string& file);
void check_result_script(Context& context, const std::string& file);
// The scripts of every questionnaire in `pending`, in turn, each once.
void check_pending(Context& context);

}  // namespace ventarw::check
