// The script checker: reads a dialog script and its result script with the
// module's own line reader and field extractor and reports every line that
// will not do what its author most likely meant.
#pragma once

#include "emulator/core/code_page.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ventarw::check {

enum class Severity { Warning, Error };

struct Finding {
  std::string file;
  unsigned line = 0;  // 0: the script as a whole
  Severity severity = Severity::Warning;
  std::string message;
  std::string code;  // a short name of the check, e.g. "unknown-code"
};

struct Options {
  std::vector<std::filesystem::path> module_folders;  // where CN modules are looked up
  CodePage code_page = CodePage::fallback();          // what the scripts' bytes are text of
};

// The findings of both scripts, dialog script first, each in line order.
std::vector<Finding> check_scripts(const std::string& dialog_script, const std::string& result_script,
                                   const Options& options);

// FILE:LINE: error|warning: MESSAGE [code]
std::string format_finding(const Finding& finding);
bool has_errors(const std::vector<Finding>& findings);

}  // namespace ventarw::check
