// The host lock of a command that runs modules or writes records: the lock
// of every folder a drive is mapped to (C: is the current folder unless
// mapped) and of the folder that holds the database, so that any number of
// ventarw processes over the same drives or database take turns.
#pragma once

#include "emulator/cli/options.h"
#include "emulator/core/host_lock.h"

#include <string>
#include <vector>

namespace ventarw::cli {

// The folders of o.drives and o.db; a database in memory has none.
std::vector<std::string> board_folders(const Options& o);
// The folder of the database alone, for commands that map no drives.
std::vector<std::string> database_folder(const std::string& db);

}  // namespace ventarw::cli
