// The options several subcommands share, defined once so that they read the
// same in every --help and are checked the same way: the database, the host
// set-up (--drive, --module-dir), the caller, and the module and clock of a
// run (--plugin, --now). A value of the wrong form fails the parse, so it is
// a wrong command line (exit 2) before anything is opened.
#pragma once

#include "emulator/cli/options.h"

#include <cstdint>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace ventarw::cli {

void add_db_option(CLI::App& app, Options& o);
void add_drive_option(CLI::App& app, Options& o);
void add_module_dir_option(CLI::App& app, Options& o);
void add_plugin_option(CLI::App& app, Options& o, const char* what);
void add_now_option(CLI::App& app, Options& o);
void add_user_option(CLI::App& app, Options& o, const char* what);
void add_id_option(CLI::App& app, Options& o);

// The option takes a whole number from min to max, written in decimal
// digits alone; `what` names it in the error ("a user id").
void check_whole_number(CLI::Option& option, std::uint64_t min, std::uint64_t max, const char* what);

}  // namespace ventarw::cli
