// The host lock of a command that runs modules or writes records, made in
// one place for every command. Records in a file: the lock of every folder a
// drive is mapped to (C: is the current folder unless mapped) and of the
// folder that holds the database, so that any number of ventarw processes
// over the same drives or database on one machine take turns. Records on a
// database server: the server's lock of the board, which the nodes on every
// machine over the board's shared drives take.
#pragma once

#include "emulator/cli/options.h"
#include "emulator/core/host_lock.h"

#include <memory>
#include <string>
#include <vector>

namespace ventarw::cli {

// The lock of a command that maps o.drives and opens o.db.
std::unique_ptr<HostLock> board_lock(const Options& o);
// The lock of a command that maps no drives and opens `db`.
std::unique_ptr<HostLock> database_lock(const std::string& db);

// The folders of o.drives and o.db; a database in memory or on a server has none.
std::vector<std::string> board_folders(const Options& o);
// The folders of the drives alone (C: is the current folder unless mapped).
std::vector<std::string> drive_folders(const Options& o);
// The folder of the database alone.
std::vector<std::string> database_folder(const std::string& db);

}  // namespace ventarw::cli
