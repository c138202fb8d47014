// The options of VENTARW.EXE's run command, filled by the parser in main.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ventarw::win {

struct RunOptions {
  std::string users;                     // JSON user records; empty: none
  std::string settings;                  // JSON system settings; empty: the host's defaults
  std::string plugin;                    // empty: BRENVIK.DLL beside the program
  std::optional<std::uint32_t> user;     // empty: the lowest user id
  std::string answers;                   // empty: every dialog closes with OK as built
  std::string trace;                     // empty: no trace; "-": standard error
  std::string now;                       // empty: the real clock
  std::vector<std::string> module_dirs;
  std::string argline;
};

// Runs one slot; host errors leave as exceptions.
int run_slot(const RunOptions& options);

}  // namespace ventarw::win
