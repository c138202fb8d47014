// The options of VENTARW.EXE's run command, filled by the parser in main.cpp:
// a run's own (run_flags.h, as ventarw run takes them) and the JSON files
// that stand in for the database.
#pragma once

#include "emulator/cli/run_flags.h"

#include <string>

namespace ventarw::win {

struct RunOptions : cli::RunFlags {
  std::string users;     // JSON user records; empty: none
  std::string settings;  // JSON system settings; empty: the host's defaults
};

// Runs one slot; host errors leave as exceptions.
int run_slot(const RunOptions& options);

}  // namespace ventarw::win
