// The database layout of user records, settings and password hashes, and
// the migrations that bring any older database up to the current version
// (kept in PRAGMA user_version). The user table's columns come from the
// user field list, one column per field, named by the user variable name.
#pragma once

#include "emulator/store/sqlite_handle.h"

#include <string>

namespace ventarw::store {

inline constexpr int kSchemaVersion = 1;

// Creates the schema of a new database or migrates an older one, then adds a
// column for any field of the field list the user table still lacks. A
// database written by a newer program is refused.
void migrate(sqlite::Database& db);
int schema_version(sqlite::Database& db);

// "ID", "FIRST", ... in field-list order, quoted, comma separated.
std::string user_column_list();

}  // namespace ventarw::store
