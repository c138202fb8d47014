// The SQLite store. Statements are prepared once per store and reused; every
// value goes in through a bound parameter. Columns follow the user field
// list, so a record is read and written by walking that list.
#include "emulator/store/sqlite_store.h"

#include "emulator/store/schema.h"

#include <sqlite3.h>

namespace ventarw {

namespace {

std::string select_user_sql() { return "SELECT " + store::user_column_list() + " FROM users WHERE \"ID\" = ?1"; }

std::string upsert_user_sql() {
  std::string values, updates;
  int index = 1;
  for (const UserField& field : kUserFields) {
    values += (index > 1 ? ", ?" : "?") + std::to_string(index);
    if (field.kind != UserFieldKind::Key) {
      if (!updates.empty()) updates += ", ";
      updates += std::string("\"") + field.name + "\" = excluded.\"" + field.name + "\"";
    }
    ++index;
  }
  return "INSERT INTO users (" + store::user_column_list() + ") VALUES (" + values + ") ON CONFLICT(\"ID\") DO UPDATE SET " +
         updates;
}

// Numbers outside a field's range can only come from a file edited by hand;
// they are taken modulo the width, as the host's setters take them.
void read_field(const sqlite::Statement& row, int column, const UserField& field, UserRecord& record) {
  if (field.text != nullptr)
    set_user_text(record, field, row.column_text(column));
  else if (field.u32 != nullptr)
    record.*field.u32 = static_cast<std::uint32_t>(row.column_int(column));
  else
    record.*field.u16 = static_cast<std::uint16_t>(row.column_int(column));
}

void bind_field(sqlite::Statement& statement, int index, const UserField& field, const UserRecord& record) {
  if (field.text != nullptr)
    statement.bind(index, std::string_view(record.*field.text).substr(0, field.width));
  else if (field.u32 != nullptr)
    statement.bind(index, static_cast<std::int64_t>(record.*field.u32));
  else
    statement.bind(index, static_cast<std::int64_t>(record.*field.u16));
}

}  // namespace

struct SqliteStore::Statements {
  explicit Statements(sqlite::Database& db)
      : select_user(db, select_user_sql()),
        user_ids(db, "SELECT \"ID\" FROM users ORDER BY \"ID\""),
        upsert_user(db, upsert_user_sql()),
        select_settings(db, "SELECT key, value FROM settings"),
        upsert_setting(db, "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
        upsert_password(db, "INSERT INTO passwords (user_id, hash) VALUES (?1, ?2) ON CONFLICT(user_id) DO UPDATE SET hash = excluded.hash"),
        select_password(db, "SELECT hash FROM passwords WHERE user_id = ?1"),
        data_version(db, "PRAGMA data_version") {}

  sqlite::Statement select_user;
  sqlite::Statement user_ids;
  sqlite::Statement upsert_user;
  sqlite::Statement select_settings;
  sqlite::Statement upsert_setting;
  sqlite::Statement upsert_password;
  sqlite::Statement select_password;
  sqlite::Statement data_version;
};

namespace {

// Rewinds a reused statement however its use ends.
class Use {
 public:
  explicit Use(sqlite::Statement& statement) : statement_(statement) {}
  ~Use() { statement_.reset(); }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;
  sqlite::Statement* operator->() { return &statement_; }
  sqlite::Statement& operator*() { return statement_; }

 private:
  sqlite::Statement& statement_;
};

}  // namespace

SqliteStore::SqliteStore(const std::string& path, Open open) : db_(path, open == Open::Create) {
  // A file that is no database shows here, before anything is written to it.
  db_.exec("SELECT count(*) FROM sqlite_schema", "cannot read");
  // WAL lets readers (the web front end) go on while a run writes.
  // Several processes may create one database at once: the switch waits its turn.
  db_.exec_when_free("PRAGMA journal_mode = WAL", "cannot switch to WAL mode");
  store::migrate(db_);
  statements_ = std::make_unique<Statements>(db_);
}

SqliteStore::~SqliteStore() = default;

std::optional<UserRecord> SqliteStore::find_user(std::uint32_t id) const {
  Use select(statements_->select_user);
  select->bind(1, static_cast<std::int64_t>(id));
  if (!select->step()) return std::nullopt;
  UserRecord record;
  int column = 0;
  for (const UserField& field : kUserFields) read_field(*select, column++, field, record);
  return record;
}

std::vector<std::uint32_t> SqliteStore::user_ids() const {
  Use select(statements_->user_ids);
  std::vector<std::uint32_t> ids;
  while (select->step()) ids.push_back(static_cast<std::uint32_t>(select->column_int(0)));
  return ids;
}

void SqliteStore::save_user(const UserRecord& record) {
  Use upsert(statements_->upsert_user);
  int index = 1;
  for (const UserField& field : kUserFields) bind_field(*upsert, index++, field, record);
  upsert->step();
  tell_saved(record.ID);
}

void SqliteStore::save_users(const std::vector<UserRecord>& records) {
  StoreChange change(*this);
  for (const UserRecord& record : records) save_user(record);
  change.commit();
}

Settings SqliteStore::load_settings() const {
  Settings settings;
  Use select(statements_->select_settings);
  while (select->step()) {
    const SettingField* field = find_setting(select->column_text(0));
    if (field == nullptr) continue;  // a setting of a newer program
    if (field->text != nullptr)
      set_setting_text(settings, *field, select->column_text(1));
    else if (field->u16 != nullptr)
      settings.*field->u16 = static_cast<std::uint16_t>(select->column_int(1));
    else
      settings.*field->u8 = static_cast<std::uint8_t>(select->column_int(1));
  }
  return settings;
}

void SqliteStore::save_settings(const Settings& settings) {
  StoreChange change(*this);
  for (const SettingField& field : kSettingFields) {
    Use upsert(statements_->upsert_setting);
    upsert->bind(1, std::string_view(field.key));
    if (field.text != nullptr)
      upsert->bind(2, std::string_view(settings.*field.text).substr(0, field.width));
    else if (field.u16 != nullptr)
      upsert->bind(2, static_cast<std::int64_t>(settings.*field.u16));
    else
      upsert->bind(2, static_cast<std::int64_t>(settings.*field.u8));
    upsert->step();
  }
  change.commit();
}

void SqliteStore::save_password_hash(std::uint32_t id, const std::string& hash) {
  if (!find_user(id)) throw StoreError("database " + db_.path() + ": no user " + std::to_string(id));
  Use upsert(statements_->upsert_password);
  upsert->bind(1, static_cast<std::int64_t>(id));
  upsert->bind(2, std::string_view(hash));
  upsert->step();
}

std::optional<std::string> SqliteStore::password_hash(std::uint32_t id) const {
  Use select(statements_->select_password);
  select->bind(1, static_cast<std::int64_t>(id));
  if (!select->step()) return std::nullopt;
  return select->column_text(0);
}

int SqliteStore::schema_version() const { return store::schema_version(db_); }

void SqliteStore::require_in_place(std::string_view what) const {
  if (db_.path() == ":memory:") return;
  int moved = 0;
  if (sqlite3_file_control(db_.get(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved != 0)
    throw StoreError("database " + db_.path() + ": " + std::string(what) +
                     ": the file was removed or replaced while in use");
}

void SqliteStore::begin_change() {
  if (change_depth_ > 0) {
    ++change_depth_;
    return;
  }
  require_in_place("cannot start a change");
  // SQLite opens a file it may not write read-only, and BEGIN IMMEDIATE then
  // succeeds all the same: the first write would be the first to fail.
  if (sqlite3_db_readonly(db_.get(), "main") == 1)
    throw StoreError("database " + db_.path() + ": cannot start a change: the file is read-only");
  db_.exec("BEGIN IMMEDIATE", "cannot start a change");
  change_depth_ = 1;
}

void SqliteStore::commit_change() {
  if (change_depth_ == 0 || --change_depth_ > 0) return;
  try {
    require_in_place("cannot commit");
    db_.exec("COMMIT", "cannot commit");
  } catch (...) {
    sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    tell_reverted();
    throw;
  }
}

void SqliteStore::abandon_change() noexcept {
  if (change_depth_ == 0 || --change_depth_ > 0) return;
  sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  tell_reverted();
}

std::uint64_t SqliteStore::outside_changes() const {
  Use version(statements_->data_version);
  return version->step() ? static_cast<std::uint64_t>(version->column_int(0)) : 0;
}

}  // namespace ventarw
