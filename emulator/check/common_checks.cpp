// Checks that both scripts' lines share: line length, command codes,
// numeric fields, field capacities and variable names.
#include "emulator/check/context.h"
#include "emulator/check/encoding_check.h"
#include "emulator/check/nearest.h"
#include "platform/dos_name.h"
#include "questionnaire/command_codes.h"

#include <algorithm>

namespace ventarw::check {

namespace {

bool contains(const std::vector<std::string_view>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

const char* kind_name(ItemKind kind) {
  constexpr const char* kNames[] = {"edit box", "check box", "radio button", "list box", "multiple-selection list box",
                                    "drop-down list"};
  return kNames[static_cast<int>(kind)];
}

bool check_code(Context& context, const std::string& file, const ScriptLine& line,
                const std::vector<std::string_view>& codes) {
  check_encoding(context, file, line);
  if (line.overlong)
    context.report(file, line.number, Severity::Error,
                   "line longer than 499 characters: the rest is read as a line of its own", "long-line");
  if (line.continued || line.text.empty()) return false;
  const std::string code = line.code();
  if (contains(codes, code)) return true;
  const std::string trimmed = trim(code);
  if (contains(codes, trimmed)) {
    context.report(file, line.number, Severity::Error,
                   "command code \"" + line.field(1, 10) + "\" has blanks around it and matches nothing; write \"" +
                       trimmed + "\"",
                   "code-blank");
    return false;
  }
  const std::string hint = nearest(trimmed, codes);
  context.report(file, line.number, Severity::Warning,
                 "unknown command code \"" + line.field(1, 10) + "\": the line is skipped" +
                     (hint.empty() ? std::string() : " (did you mean \"" + hint + "\"?)"),
                 "unknown-code");
  return false;
}

bool check_file_name(Context& context, const std::string& file, const ScriptLine& line, const std::string& name,
                     const char* what) {
  const std::string quoted = std::string(what) + " \"" + name + "\"";
  switch (dos_device(name)) {
    case DosDevice::Null:
      context.report(file, line.number, Severity::Warning,
                     quoted + " is the null device NUL: what is written there is lost, and it reads as empty",
                     "device-name");
      return false;
    case DosDevice::Other:
      context.report(file, line.number, Severity::Warning,
                     quoted + " names a DOS device (CON, AUX, PRN, COMn, LPTn), in any folder and with any extension: "
                              "no file can be opened",
                     "device-name");
      return false;
    case DosDevice::None: break;
  }
  const bool drive = name.size() >= 2 && name[1] == ':';
  if (!drive)
    context.report(file, line.number, Severity::Warning,
                   quoted + " has no drive letter: it is taken from the host's current drive and folder (C:\\ at start), "
                            "not from the script's folder",
                   "no-drive");
  return true;
}

std::int16_t check_number(Context& context, const std::string& file, const ScriptLine& line, int field,
                          const char* what, bool required) {
  const std::string full = line.full_field(field);
  const std::string kept = line.field(field, 4);
  if (full.size() > 4)
    context.report(file, line.number, Severity::Error,
                   std::string(what) + " \"" + full + "\" is longer than 4 characters and reads as \"" + kept + "\"",
                   "number-too-long");
  const std::int16_t value = number_of(kept);
  if (required && value == 0)
    context.report(file, line.number, Severity::Error,
                   std::string(what) + " (field " + std::to_string(field) + ") reads as 0: the line does nothing",
                   "zero-field");
  return value;
}

void check_capacity(Context& context, const std::string& file, const ScriptLine& line, int field,
                    std::size_t capacity, const char* what) {
  const std::string full = line.full_field(field);
  if (full.size() > capacity)
    context.report(file, line.number, Severity::Warning,
                   std::string(what) + " is " + std::to_string(full.size()) + " characters long and is cut to " +
                       std::to_string(capacity),
                   "field-cut");
}

void check_variable(Context& context, const std::string& file, const ScriptLine& line, const std::string& name,
                    bool system) {
  const auto own = system ? system_variable_names() : user_variable_names();
  if (contains(own, name)) return;
  const auto other = system ? user_variable_names() : system_variable_names();
  std::string message = std::string(system ? "system" : "user") + " variable \"" + name + "\" is not known";
  if (contains(own, upper(name)))
    message += ": names are case-sensitive; write \"" + upper(name) + "\"";
  else if (contains(other, name))
    message += std::string(": it is a ") + (system ? "user variable (use UI/UD)" : "system variable (use SI/SD)");
  else if (const std::string hint = nearest(name, own); !hint.empty())
    message += " (did you mean \"" + hint + "\"?)";
  context.report(file, line.number, Severity::Error, message + "; it gives the empty text", "unknown-variable");
}

}  // namespace ventarw::check
