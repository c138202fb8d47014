// The options several subcommands share, defined once so that they read the
// same in every --help: the host set-up (--drive, --module-dir) and the
// module and clock of a run (--plugin, --now).
#pragma once

#include "emulator/cli/options.h"

namespace CLI {
class App;
}

namespace ventarw::cli {

void add_drive_option(CLI::App& app, Options& o);
void add_module_dir_option(CLI::App& app, Options& o);
void add_plugin_option(CLI::App& app, Options& o, const char* what);
void add_now_option(CLI::App& app, Options& o);

}  // namespace ventarw::cli
