// Schema creation and migrations. Every step runs inside one transaction with
// the version bump, so a failed migration leaves the database as it was.
#include "emulator/store/schema.h"

#include "emulator/core/user_record.h"

#include <set>
#include <vector>

namespace ventarw::store {

namespace {

std::string quoted(const char* name) { return std::string("\"") + name + "\""; }

std::string column_definition(const UserField& field) {
  switch (field.kind) {
    case UserFieldKind::Key: return quoted(field.name) + " INTEGER PRIMARY KEY";
    case UserFieldKind::Text: return quoted(field.name) + " TEXT NOT NULL DEFAULT ''";
    default: return quoted(field.name) + " INTEGER NOT NULL DEFAULT 0";
  }
}

void create_version_1(sqlite::Database& db) {
  std::string users = "CREATE TABLE users (";
  const char* separator = "";
  for (const UserField& field : kUserFields) {
    users += separator + column_definition(field);
    separator = ", ";
  }
  users += ")";
  db.exec(users);
  db.exec("CREATE TABLE settings (key TEXT PRIMARY KEY, value NOT NULL)");
  // Kept apart from the record: a hash is no user variable and never leaves the store.
  db.exec("CREATE TABLE passwords (user_id INTEGER PRIMARY KEY, hash TEXT NOT NULL)");
}

// The migrations in order. Columns: the version the step reaches, the step.
struct Migration {
  int version;
  void (*apply)(sqlite::Database&);
};
constexpr Migration kMigrations[] = {
    {1, create_version_1},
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
    if (step.version > found) step.apply(db);
  // PRAGMA takes no parameters; the value is our own constant.
  if (found < kSchemaVersion) db.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
  // A field added to the list later gets its column here, with its default.
  for (const UserField* field : missing_user_columns(db))
    db.exec("ALTER TABLE users ADD COLUMN " + column_definition(*field));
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
