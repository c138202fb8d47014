// VENTARW.EXE: `run` starts one slot of a module file, as ventarw's run does,
// with users and settings read from JSON files instead of a database. Drive
// letters are the system's own: there is no --drive here.
#include "emulator/cli/cli_error.h"
#include "emulator/cli/run_flags.h"
#include "emulator/windows/run_options.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

#ifndef VENTARW_VERSION
#define VENTARW_VERSION "unknown"
#endif

namespace {

using ventarw::cli::kExitUsage;

void define_run(CLI::App& run, ventarw::win::RunOptions& o) {
  run.add_option("--users", o.users, "JSON user records, an array or one object (default: none)");
  run.add_option("--settings", o.settings, "JSON system settings (default: the host's own)");
  ventarw::cli::add_run_options(run, o);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"VENTARW.EXE: runs questionnaire modules on Windows, users and settings from JSON files", "VENTARW"};
  app.set_version_flag("--version", "VENTARW.EXE " VENTARW_VERSION);
  app.require_subcommand(1);
  app.footer(
      "Exit status: 0 when the questionnaire did what it was asked (Cancel included), 1 for an error\n"
      "of the host, 2 for a wrong command line, 3 when no dialog was built or none was shown, 4 when\n"
      "a dialog was closed with OK and nothing was written; as ventarw run gives them.");
  ventarw::win::RunOptions options;
  define_run(*app.add_subcommand("run", "run one slot: the module, its dialog filled from --answers, its chain"),
             options);
  if (argc <= 1) {
    std::cerr << app.help();
    return kExitUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);
    std::cerr << "ventarw: error: " << e.what() << " (see --help)\n";
    return kExitUsage;
  }
  try {
    return ventarw::win::run_slot(options);
  } catch (const std::exception& e) {
    return ventarw::cli::report_host_error(e);
  }
}
