// The ventarw command line: parses the arguments against the subcommand
// table, runs the chosen command and turns errors into one line on standard
// error and an exit code.
#pragma once

#include "emulator/cli/cli_error.h"

namespace ventarw::cli {

int run_cli(int argc, char** argv);

}  // namespace ventarw::cli
