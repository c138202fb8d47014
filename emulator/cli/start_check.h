// What `ventarw check` finds in the scripts a command is about to run, said
// before it runs them. run and preview are the sysop's own tools: they say
// the errors and go on. serve puts the scripts before callers: it refuses to
// start on an error unless forced, and says the warnings in its log.
#pragma once

#include "emulator/core/code_page.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace ventarw::cli {

struct StartCheck {
  std::string argline;        // the slot's argument line, as run and serve take it ...
  std::string dialog_script;  // ... or one dialog script alone, as preview builds it
  std::string module;         // the module file the slot starts: only the questionnaire module's scripts are read
  std::vector<std::filesystem::path> module_folders;  // where chained modules are looked up
  CodePage code_page = CodePage::fallback();
  bool refuse = false;  // an error stops the command (serve)
  bool force = false;   // --force: it starts all the same
};

// Writes each finding to `out` as one "ventarw: check: " line (the errors;
// with `refuse` the warnings too), and throws a CliError when `refuse` and
// an error was found, unless `force`.
void check_at_start(const StartCheck& start, std::ostream& out);

}  // namespace ventarw::cli
