// The checker run over a command's scripts before the command runs them, and
// its findings said as `ventarw check` gives them.
#include "emulator/cli/start_check.h"

#include "emulator/check/check.h"
#include "emulator/cli/cli_error.h"
#include "emulator/core/shown_text.h"

#include <algorithm>
#include <cctype>

namespace ventarw::cli {

namespace {

// The sizes are compared first because std::equal reads as many characters of b as a holds.
bool same_name_ignoring_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // A byte from 0x80 up may be a negative char, which std::tolower must not be given;
           // hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Returns when the command may go on. It throws CliError only when start.refuse is set, an error
// was found and start.force is not set.
void check_at_start(const StartCheck& start, std::ostream& out) {
  check::Options options;
  options.module_folders = start.module_folders;
  options.code_page = start.code_page;
  // Another module's argument line is its own business, not two scripts.
  if (!same_name_ignoring_case(std::filesystem::path(start.module).filename().string(), options.questionnaire_module))
    return;
  // With no argument line, start.dialog_script is checked alone, as a dialog.
  const std::vector<check::Finding> findings =
      start.argline.empty() ? check::check_script(start.dialog_script, check::ScriptKind::Dialog, options)
                            : check::check_argument_line(start.argline, options);
  std::size_t errors = 0;
  for (const check::Finding& f : findings) {
    const bool error = f.severity == check::Severity::Error;
    errors += error ? 1 : 0;
    // Lesser findings are printed only under refuse and never counted: two errors and a warning
    // give three lines there, two otherwise, and "2 errors" below.
    if (error || start.refuse) out << "ventarw: check: " << escaped(check::format_finding(f)) << '\n';
  }
  // From here on refuse is set and errors is at least 1, so force alone decides.
  if (!start.refuse || errors == 0) return;
  const std::string counted = errors == 1 ? "an error" : std::to_string(errors) + " errors";
  if (start.force) {
    out << "ventarw: warning: the scripts have " << counted << " (above); serving them all the same (--force)\n";
    return;
  }
  throw CliError("the scripts of the argument line \"" + start.argline + "\" have " + counted +
                 " (above, as `ventarw check` gives them), which callers would meet: serve does not start; "
                 "mend them, or give --force to serve them all the same");
}

}  // namespace ventarw::cli
