// Schema creation and migrations. Every step runs inside one transaction with
// the version bump, so a failed migration leaves the database as it was.
#include "emulator/store/schema.h"

#include <set>
#include <vector>

namespace ventarw::store {

namespace {

std::string quoted(const char* name) { return std::string("\"") + name + "\""; }

// Column types of each field kind. Texts are a code page's bytes, which
// PostgreSQL keeps as they are only in bytea (its text must be valid in the
// database's encoding).
// Columns: kind, SQLite type, PostgreSQL type.
struct ColumnType {
  UserFieldKind kind;
  const char* sqlite;
  const char* postgres;
};
constexpr ColumnType kColumnTypes[] = {
    {UserFieldKind::Key, "INTEGER PRIMARY KEY", "BIGINT PRIMARY KEY"},
    {UserFieldKind::Text, "TEXT NOT NULL DEFAULT ''", "BYTEA NOT NULL DEFAULT ''"},
    {UserFieldKind::U32, "INTEGER NOT NULL DEFAULT 0", "BIGINT NOT NULL DEFAULT 0"},
    {UserFieldKind::U16, "INTEGER NOT NULL DEFAULT 0", "BIGINT NOT NULL DEFAULT 0"},
    {UserFieldKind::Date, "INTEGER NOT NULL DEFAULT 0", "BIGINT NOT NULL DEFAULT 0"},
};

const char* column_type(UserFieldKind kind, Dialect dialect) {
  for (const ColumnType& type : kColumnTypes)
    if (type.kind == kind) return dialect == Dialect::Sqlite ? type.sqlite : type.postgres;
  return nullptr;  // every kind has its row
}

std::string placeholder(int index, Dialect dialect) {
  return (dialect == Dialect::Sqlite ? "?" : "$") + std::to_string(index);
}

std::vector<std::string> create_version_1(Dialect dialect) {
  std::string users = "CREATE TABLE users (";
  const char* separator = "";
  for (const UserField& field : kUserFields) {
    users += separator + column_definition(field, dialect);
    separator = ", ";
  }
  users += ")";
  const bool sqlite = dialect == Dialect::Sqlite;
  return {
      users,
      sqlite ? "CREATE TABLE settings (key TEXT PRIMARY KEY, value NOT NULL)"
             : "CREATE TABLE settings (key TEXT PRIMARY KEY, value BYTEA NOT NULL)",
      // Kept apart from the record: a hash is no user variable and never leaves the store.
      sqlite ? "CREATE TABLE passwords (user_id INTEGER PRIMARY KEY, hash TEXT NOT NULL)"
             : "CREATE TABLE passwords (user_id BIGINT PRIMARY KEY, hash TEXT NOT NULL)",
  };
}

// Which node holds each caller's session (session_claims.h): one row per
// caller, naming the session by a random key of its own.
std::vector<std::string> create_version_2(Dialect dialect) {
  return {dialect == Dialect::Sqlite
              ? "CREATE TABLE sessions (user_id INTEGER PRIMARY KEY, node TEXT NOT NULL, session_key TEXT NOT NULL, "
                "since INTEGER NOT NULL)"
              : "CREATE TABLE sessions (user_id BIGINT PRIMARY KEY, node TEXT NOT NULL, session_key TEXT NOT NULL, "
                "since BIGINT NOT NULL)"};
}

// The ids of changes of files kept with their record change (the host's
// change journal): a journal left by a stop is kept when its id is here.
std::vector<std::string> create_version_3(Dialect) { return {"CREATE TABLE kept_changes (id TEXT PRIMARY KEY)"}; }

// The migrations in order. Columns: the version the step reaches, the step.
struct Migration {
  int version;
  std::vector<std::string> (*statements)(Dialect);
};
constexpr Migration kMigrations[] = {
    {1, create_version_1},
    {2, create_version_2},
    {3, create_version_3},
};

std::vector<const UserField*> missing_user_columns(sqlite::Database& db) {
  std::set<std::string> present;
  sqlite::Statement info(db, "SELECT name FROM pragma_table_info('users')");
  while (info.step()) present.insert(info.column_text(0));
  std::vector<const UserField*> missing;
  for (const UserField& field : kUserFields)
    if (present.count(field.name) == 0) missing.push_back(&field);
  return missing;
}

}  // namespace

std::string column_definition(const UserField& field, Dialect dialect) {
  return quoted(field.name) + " " + column_type(field.kind, dialect);
}

std::vector<std::string> migration_statements(int version, Dialect dialect) {
  for (const Migration& step : kMigrations)
    if (step.version == version) return step.statements(dialect);
  return {};
}

std::string upsert_user_sql(Dialect dialect) {
  std::string values, updates;
  int index = 1;
  for (const UserField& field : kUserFields) {
    values += (index > 1 ? ", " : "") + placeholder(index, dialect);
    if (field.kind != UserFieldKind::Key) {
      if (!updates.empty()) updates += ", ";
      updates += quoted(field.name) + " = excluded." + quoted(field.name);
    }
    ++index;
  }
  return "INSERT INTO users (" + user_column_list() + ") VALUES (" + values + ") ON CONFLICT(\"ID\") DO UPDATE SET " +
         updates;
}

int schema_version(sqlite::Database& db) {
  sqlite::Statement version(db, "PRAGMA user_version");
  return version.step() ? static_cast<int>(version.column_int(0)) : 0;
}

void migrate(sqlite::Database& db) {
  const int version = schema_version(db);
  if (version > kSchemaVersion)
    throw StoreError("database " + db.path() + ": schema version " + std::to_string(version) +
                     " is newer than this program's " + std::to_string(kSchemaVersion));
  // An up-to-date database is only read, so readers never wait for a write lock here.
  if (version == kSchemaVersion && missing_user_columns(db).empty()) return;

  sqlite::Transaction transaction(db);
  const int found = schema_version(db);  // another program may have migrated meanwhile
  for (const Migration& step : kMigrations)
    if (step.version > found)
      for (const std::string& sql : step.statements(Dialect::Sqlite)) db.exec(sql);
  // PRAGMA takes no parameters; the value is our own constant.
  if (found < kSchemaVersion) db.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
  // A field added to the list later gets its column here, with its default.
  for (const UserField* field : missing_user_columns(db))
    db.exec("ALTER TABLE users ADD COLUMN " + column_definition(*field, Dialect::Sqlite));
  transaction.commit();
}

std::string user_column_list() {
  std::string list;
  for (const UserField& field : kUserFields) {
    if (!list.empty()) list += ", ";
    list += quoted(field.name);
  }
  return list;
}

}  // namespace ventarw::store
