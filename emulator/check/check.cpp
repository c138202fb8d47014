// The checker's entry: both scripts in turn, and the compiler-style line of
// each finding.
#include "emulator/check/context.h"

#include <algorithm>

namespace ventarw::check {

std::vector<Finding> check_scripts(const std::string& dialog_script, const std::string& result_script,
                                   const Options& options) {
  std::vector<Finding> findings;
  Context context(options, findings);
  check_dialog_script(context, dialog_script);
  check_result_script(context, result_script);
  return findings;
}

std::string format_finding(const Finding& f) {
  std::string out = f.file + ":";
  if (f.line) out += std::to_string(f.line) + ":";
  out += f.severity == Severity::Error ? " error: " : " warning: ";
  return out + f.message + " [" + f.code + "]";
}

bool has_errors(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.severity == Severity::Error; });
}

}  // namespace ventarw::check
