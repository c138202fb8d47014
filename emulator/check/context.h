// What the checker learns from the dialog script and carries over to the
// result script: the answerable items, their kinds and groups, and the
// findings reported so far.
#pragma once

#include "emulator/check/check.h"
#include "emulator/check/script_text.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace ventarw::check {

// The kinds of answerable item, as the dialog script's codes make them.
enum class ItemKind { Edit, Check, Radio, List, MultiList, Combo };
const char* kind_name(ItemKind kind);

struct DialogItem {
  ItemKind kind;
  unsigned line;
  int group;              // items between the same group markers share it
  int lines = 1;          // edit boxes: the number of lines
  std::string list_file;  // list boxes and drop-down lists
};

class Context {
 public:
  Context(const Options& options, std::vector<Finding>& findings) : options_(options), findings_(findings) {}

  void report(const std::string& file, unsigned line, Severity severity, std::string message, const char* code) {
    findings_.push_back({file, line, severity, std::move(message), code});
  }
  const Options& options() const { return options_; }

  std::map<int, DialogItem> items;  // by item number, the first line that made it
  bool dialog_read = false;         // items is known
  std::set<std::string> encoding_checked;  // list files whose bytes were checked against the code page

 private:
  const Options& options_;
  std::vector<Finding>& findings_;
};

// The checks common to both scripts' lines: length, code blanks, unknown
// codes. False when the line has no code worth checking further.
bool check_code(Context& context, const std::string& file, const ScriptLine& line,
                const std::vector<std::string_view>& codes);
// A numeric field: longer than its 4-character buffer, or (when required)
// reading as 0. Gives its value.
std::int16_t check_number(Context& context, const std::string& file, const ScriptLine& line, int field,
                          const char* what, bool required);
// A field longer than the buffer that receives it.
void check_capacity(Context& context, const std::string& file, const ScriptLine& line, int field,
                    std::size_t capacity, const char* what);
// A file name a script gives: a device name, or a name without a drive
// letter. False for a device name, where there is no file to check further.
bool check_file_name(Context& context, const std::string& file, const ScriptLine& line, const std::string& name,
                     const char* what);
// A user or system variable name; hints at the other table and at case.
void check_variable(Context& context, const std::string& file, const ScriptLine& line, const std::string& name,
                    bool system);

void check_dialog_script(Context& context, const std::string& file);
void check_result_script(Context& context, const std::string& file);

}  // namespace ventarw::check
