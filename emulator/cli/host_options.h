// The host's set-up from ventarw's options, the same for every command that
// runs or reads scripts: the drives of --drive X=DIR and the caller of
// --user (the clock of --now and the folders of --module-dir: host_setup.h);
// and the database as the commands that only read it find it.
#pragma once

#include "emulator/cli/cli_error.h"
#include "emulator/cli/host_setup.h"
#include "emulator/cli/options.h"
#include "emulator/core/store.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ventarw::cli {

// Maps each X=DIR, and no other drive: every mapping and current directory
// the process inherited is forgotten first. A bad mapping or a missing
// folder is an error.
void map_drives(const std::vector<std::string>& mappings);
// The caller of a slot: --user when it names a user of the store, else the
// lowest user id; an error when there is none.
std::uint32_t caller(const Options& o, const Store& store);
// The error of a database without users, with the command that imports some.
CliError no_users(const Options& o);

// A command that only reads the database (or changes what must be in it
// already) creates none: a missing file is an error naming it, with the
// command that makes one (`making`, "users import FILE") and the --db used.
void require_database(const Options& o, const char* making);
// " --db FILE" for hints that name a command to type next, quoted for the
// shell where needed; empty for the default database.
std::string db_argument(const Options& o);

}  // namespace ventarw::cli
