// The ventarw command line: parses the arguments against the subcommand
// table, runs the chosen command and turns errors into one line on standard
// error and an exit code.
#pragma once

namespace ventarw::cli {

// Exit codes besides 0.
inline constexpr int kExitHostError = 1;  // the command could not do its work
inline constexpr int kExitUsage = 2;      // the command line itself is wrong

int run_cli(int argc, char** argv);

}  // namespace ventarw::cli
