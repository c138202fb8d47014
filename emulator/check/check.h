// The script checker: reads a dialog script and its result script with the
// module's own line reader and field extractor, follows the questionnaires
// their CN lines start, and reports every line that will not do what its
// author most likely meant.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "emulator/core/code_page.h"

namespace ventarw::check {

enum class Severity { Warning, Error };

struct Finding {
  std::string file;   // the DOS name the scripts use; "" for the argument line
  std::string path;   // where it lies on this machine, as an editor opens it; "" when it reaches no file
  unsigned line = 0;  // 0: the script as a whole
  Severity severity = Severity::Warning;
  std::string message;
  std::string code;  // a short name of the check, e.g. "unknown-code"
};

struct Options {
  std::vector<std::filesystem::path> module_folders;  // where CN modules are looked up
  CodePage code_page = CodePage::fallback();          // what the scripts' bytes are text of
  // The questionnaire module's file name: the CN lines that start it again
  // are followed into the scripts of their argument lines.
  std::string questionnaire_module = "brenvik.so";
};

// The findings of both scripts and of every questionnaire they chain to,
// each dialog script before its result script, each in line order.
std::vector<Finding> check_scripts(const std::string& dialog_script, const std::string& result_script,
                                   const Options& options);
// The same for a slot's argument line as `run` takes it
// ("C:\A.DLG,C:\A.RES"), read as the module reads it from the host.
std::vector<Finding> check_argument_line(const std::string& argline, const Options& options);

// One script alone, as its author checks it while writing it: a result
// script's items are not held against a dialog; its CN lines are followed.
enum class ScriptKind { Dialog, Result };
std::vector<Finding> check_script(const std::string& script, ScriptKind kind, const Options& options);
// Which of the two a script is, by its lines (a result script's first line
// is its header, with one of the output codes; a dialog script's is a dialog
// command), or else by its extension (.DLG, .RES); none when neither tells.
std::optional<ScriptKind> script_kind_of(const std::string& script);

// For each item the dialog script makes, in the order the module creates
// them: the script line that makes it. Empty when the script cannot be read.
std::vector<unsigned> dialog_item_lines(const std::string& dialog_script);

// Where a DOS name lies, as findings show it: relative to the current folder
// when it is beneath it; "" for a name that reaches no file.
std::string shown_path(const std::string& dos_name);
// "examples/a.dlg:12: REST (C:\A.DLG)": the path first, as a compiler writes
// it, so that an editor opens the file at the line; the DOS name the scripts
// use follows. A name that reaches no file stands alone in the path's place;
// LINE 0 is left out, and an empty DOS name is the argument line.
std::string located(const std::string& dos_name, const std::string& path, unsigned line, const std::string& rest);

// PATH:LINE: error|warning: MESSAGE [code] (FILE), as located() lays it out.
std::string format_finding(const Finding& finding);
bool has_errors(const std::vector<Finding>& findings);

}  // namespace ventarw::check
