// The options several of ventarw's subcommands share, defined once so that
// they read the same in every --help and are checked the same way: the
// database, the drives and a user id (a run's own options, which VENTARW.EXE
// takes too, are in run_flags.h). A value of the wrong form fails the parse,
// so it is a wrong command line (exit 2) before anything is opened.
#pragma once

#include "emulator/cli/options.h"

namespace CLI {
class App;
}  // namespace CLI

namespace ventarw::cli {

void add_db_option(CLI::App& app, Options& o);
void add_drive_option(CLI::App& app, Options& o);
void add_id_option(CLI::App& app, Options& o);

}  // namespace ventarw::cli
