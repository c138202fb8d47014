// VENTARW.EXE: `run` starts one slot of a module file, as ventarw's run does,
// with users and settings read from JSON files instead of a database. Drive
// letters are the system's own: there is no --drive here.
#include "emulator/core/shown_text.h"
#include "tests/windows/ventarw/run_options.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

#ifndef VENTARW_VERSION
// Turns the command line into one RunOptions object and hands it to run_slot, whose result becomes
// the exit status. define_run ties the options of the run subcommand to fields of that object, so
// parsing alone fills them. Parsing and running have separate try blocks, which is how a wrong
// command line ends with 2 and a failure inside the run with 1.
#define VENTARW_VERSION "unknown"
#endif

namespace {

constexpr int kExitHostError = 1;
constexpr int kExitUsage = 2;

// CLI11 keeps references to the fields of o and writes them while parsing, so o must outlive the
// parse. Options not given keep the defaults of RunOptions, which run_slot reads as "not given".
void define_run(CLI::App& run, ventarw::win::RunOptions& o) {
  run.add_option("--users", o.users, "JSON user records, an array or one object (default: none)");
  run.add_option("--settings", o.settings, "JSON system settings (default: the host's own)");
  run.add_option("--plugin", o.plugin, "module file to run (default: BRENVIK.DLL beside VENTARW.EXE)");
  run.add_option("--user", o.user, "user id of the caller (default: the lowest user id)");
  run.add_option("--answers", o.answers, "JSON answers, one object per dialog shown (default: OK as built)");
  run.add_option("--trace", o.trace, "write every host call to FILE (- for standard error)");
  run.add_option("--now", o.now, "fix the host clock, YYYY-MM-DDTHH:MM:SS local time");
  // One value per --module-dir: a vector option would otherwise go on taking words, and in "run
  // --module-dir mods a,b" it would swallow the argument line too.
  run.add_option("--module-dir", o.module_dirs, "folder to look in for chained modules (repeatable)")
      ->allow_extra_args(false);
  run.add_option("ARGLINE", o.argline, "the slot's argument line: dialog-script,result-script")->required();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"VENTARW.EXE: runs questionnaire modules on Windows, users and settings from JSON files", "VENTARW"};
  // Literals are joined here at compile time, so VENTARW_VERSION must be a string literal.
  app.set_version_flag("--version", "VENTARW.EXE " VENTARW_VERSION);
  app.require_subcommand(1);
  app.footer(
      "Exit status: 0 when the questionnaire did what it was asked (Cancel included), 1 for an error\n"
      "of the host, 2 for a wrong command line, 3 when no dialog was built or none was shown, 4 when\n"
      "a dialog was closed with OK and nothing was written; as ventarw run gives them.");
  ventarw::win::RunOptions options;
  define_run(*app.add_subcommand("run", "run one slot: the module, its dialog filled from --answers, its chain"),
             options);
  // Tested before parsing, so that a bare call shows the whole help text and not just the parser's
  // complaint about the absent subcommand.
  if (argc <= 1) {
    std::cerr << app.help();
    return kExitUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help and --version as exceptions too, with exit code 0; app.exit prints
    // their text. Every other parse error becomes kExitUsage, whatever code CLI11 gives it.
    if (e.get_exit_code() == 0) return app.exit(e);
    std::cerr << "ventarw: error: " << e.what() << " (see --help)\n";
    return kExitUsage;
  }
  try {
    return ventarw::win::run_slot(options);
  } catch (const std::exception& e) {
    std::cerr << "ventarw: error: " << ventarw::escaped(e.what()) << '\n';
    return kExitHostError;
  }
}
