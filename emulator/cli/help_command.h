// `ventarw help [TOPIC]`: the help of the program or of one command, or the
// reference of the script language built into the program.
#pragma once

#include "emulator/cli/options.h"

namespace CLI {
class App;
}

namespace ventarw::cli {

void define_help(CLI::App& app, Options& options);
int show_help(const Options& options);

}  // namespace ventarw::cli
