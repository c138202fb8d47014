// The database layout of user records, settings and password hashes, and
// the migrations that bring any older database up to the current version.
// The user table's columns come from the user field list, one column per
// field, named by the user variable name; each engine gets the same tables
// and steps in its own SQL dialect.
#pragma once

#include "emulator/core/user_record.h"
#include "emulator/store/sqlite_handle.h"

#include <string>
#include <vector>

namespace ventarw::store {

inline constexpr int kSchemaVersion = 4;

// The SQL dialects the stores speak.
enum class Dialect { Sqlite, Postgres };

// One column of the user table: its quoted name and type.
std::string column_definition(const UserField& field, Dialect dialect);
// The statements of the migration step that reaches `version`, in order;
// nothing for a version no step reaches.
std::vector<std::string> migration_statements(int version, Dialect dialect);
// The insert-or-replace of a whole record, its fields bound in field-list order.
std::string upsert_user_sql(Dialect dialect);

// The statements on the sessions table, the same in both dialects ($n is
// read by SQLite as by PostgreSQL). Parameters: user id, node, key, since.
inline constexpr const char* kClaimSessionSql =
    "INSERT INTO sessions (user_id, node, session_key, since) VALUES ($1, $2, $3, $4) ON CONFLICT (user_id) DO UPDATE "
    "SET node = excluded.node, session_key = excluded.session_key, since = excluded.since";
// Parameters: user id, key.
inline constexpr const char* kHoldsSessionSql = "SELECT count(*) FROM sessions WHERE user_id = $1 AND session_key = $2";
inline constexpr const char* kReleaseSessionSql = "DELETE FROM sessions WHERE user_id = $1 AND session_key = $2";
// The change ids (Store::keep_change). Parameter: the id.
inline constexpr const char* kKeepChangeSql = "INSERT INTO kept_changes (id) VALUES ($1) ON CONFLICT (id) DO NOTHING";
inline constexpr const char* kForgetChangeSql = "DELETE FROM kept_changes WHERE id = $1";
inline constexpr const char* kChangeKeptSql = "SELECT count(*) FROM kept_changes WHERE id = $1";
// Parameter: node.
inline constexpr const char* kSessionsOfSql = "SELECT session_key FROM sessions WHERE node = $1";

// Creates the schema of a new SQLite database or migrates an older one (the
// version kept in PRAGMA user_version), then adds a column for any field of
// the field list the user table still lacks. A database written by a newer
// program is refused.
void migrate(sqlite::Database& db);
int schema_version(sqlite::Database& db);

// "ID", "FIRST", ... in field-list order, quoted, comma separated.
std::string user_column_list();

}  // namespace ventarw::store
