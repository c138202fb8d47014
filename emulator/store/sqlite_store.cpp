// The SQLite store. Statements, those of its transactions included, are
// prepared once per store and reused; every value goes in through a bound
// parameter. Columns follow the user field list, so a record is read and
// written by walking that list.
#include "emulator/store/sqlite_store.h"

#include "emulator/store/answer_set_rows.h"
#include "emulator/store/schema.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace ventarw {

namespace {

std::string select_user_sql() { return "SELECT " + store::user_column_list() + " FROM users WHERE \"ID\" = ?1"; }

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
        upsert_user(db, store::upsert_user_sql(store::Dialect::Sqlite)),
        select_settings(db, "SELECT key, value FROM settings"),
        upsert_setting(
            db,
            "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
        upsert_password(db,
                        "INSERT INTO passwords (user_id, hash) VALUES (?1, ?2) ON CONFLICT(user_id) DO UPDATE SET hash "
                        "= excluded.hash"),
        select_password(db, "SELECT hash FROM passwords WHERE user_id = ?1"),
        begin(db, "BEGIN IMMEDIATE"),
        begin_read(db, "BEGIN DEFERRED"),
        commit(db, "COMMIT"),
        rollback(db, "ROLLBACK"),
        savepoint(db, "SAVEPOINT inner_change"),
        release(db, "RELEASE inner_change"),
        rollback_to(db, "ROLLBACK TO inner_change"),
        data_version(db, "PRAGMA data_version") {}

  sqlite::Statement select_user;
  sqlite::Statement user_ids;
  sqlite::Statement upsert_user;
  sqlite::Statement select_settings;
  sqlite::Statement upsert_setting;
  sqlite::Statement upsert_password;
  sqlite::Statement select_password;
  sqlite::Statement begin;
  sqlite::Statement begin_read;
  sqlite::Statement commit;
  sqlite::Statement rollback;
  sqlite::Statement savepoint;
  sqlite::Statement release;
  sqlite::Statement rollback_to;
  sqlite::Statement data_version;
};

namespace {

// Records kept from one change into the next at most; past it they are
// read again, so that a board of many callers does not keep them all.
constexpr std::size_t kKeptRecords = 256;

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
  // In WAL mode, NORMAL syncs the log to the disk when it is copied into
  // the database, not at every commit: a commit outlives a crash of the
  // process, not always a loss of power, as the module's answers files do
  // (docs/reliability.md).
  db_.exec("PRAGMA synchronous = NORMAL", "cannot set how commits reach the disk");
  store::migrate(db_);
  statements_ = std::make_unique<Statements>(db_);
}

SqliteStore::~SqliteStore() = default;

std::optional<UserRecord> SqliteStore::find_user(std::uint32_t id) const {
  if (change_depth_ > 0)
    if (const auto it = users_read_.find(id); it != users_read_.end()) return it->second.record;
  std::optional<UserRecord> found;
  {
    Use select(statements_->select_user);
    select->bind(1, static_cast<std::int64_t>(id));
    if (select->step()) {
      UserRecord& record = found.emplace();
      int column = 0;
      for (const UserField& field : kUserFields) read_field(*select, column++, field, record);
    }
  }
  if (change_depth_ > 0) users_read_.emplace(id, Kept{found, false});
  return found;
}

std::vector<std::uint32_t> SqliteStore::user_ids() const {
  if (change_depth_ > 0) store_unsaved();
  Use select(statements_->user_ids);
  std::vector<std::uint32_t> ids;
  while (select->step()) ids.push_back(static_cast<std::uint32_t>(select->column_int(0)));
  return ids;
}

// Whoever keeps copies hears of the save when it is made, stored at once or
// at the change's commit.
void SqliteStore::save_user(const UserRecord& record) {
  if (change_depth_ == 0) {
    store_user(record);
    tell_saved(record.ID);
    return;
  }
  // Kept as a read of it would give it back: its texts cut to their widths.
  UserRecord kept = record;
  fit_user_record(kept);
  Kept& entry = users_read_[record.ID];
  entry.record = std::move(kept);
  if (!entry.unsaved) unsaved_.push_back(record.ID);
  entry.unsaved = true;
  tell_saved(record.ID);
}

void SqliteStore::store_user(const UserRecord& record) const {
  before_write();
  // Our own commits leave the data version as it is.
  if (change_depth_ == 0) forget_reads();
  Use upsert(statements_->upsert_user);
  int index = 1;
  for (const UserField& field : kUserFields) bind_field(*upsert, index++, field, record);
  upsert->step();
}

void SqliteStore::store_unsaved() const {
  std::size_t stored = 0;
  try {
    for (; stored < unsaved_.size(); ++stored) {
      Kept& entry = users_read_.at(unsaved_[stored]);
      store_user(*entry.record);
      entry.unsaved = false;
    }
  } catch (...) {
    unsaved_.erase(unsaved_.begin(), unsaved_.begin() + static_cast<std::ptrdiff_t>(stored));
    throw;
  }
  unsaved_.clear();
}

void SqliteStore::save_users(const std::vector<UserRecord>& records) {
  StoreChange change(*this);
  for (const UserRecord& record : records) save_user(record);
  change.commit();
}

bool SqliteStore::update_user(std::uint32_t id, const std::function<bool(UserRecord&)>& alter) {
  if (change_depth_ == 0) return Store::update_user(id, alter);
  // Inside a change the read and the save are one step already, and an
  // inner change around them would store every save at its start.
  std::optional<UserRecord> record = find_user(id);
  if (!record) return false;
  if (alter(*record)) save_user(*record);
  return true;
}

Settings SqliteStore::load_settings() const {
  if (change_depth_ > 0 && settings_read_) return *settings_read_;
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
  if (change_depth_ > 0) settings_read_ = settings;
  return settings;
}

void SqliteStore::save_settings(const Settings& settings) {
  StoreChange change(*this);
  settings_read_.reset();
  for (const SettingField& field : kSettingFields) {
    before_write();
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
  before_write();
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

// The answer set statements are prepared at their use: most changes keep none.
void SqliteStore::save_answer_set(const AnswerSet& set) {
  StoreChange change(*this);
  before_write();
  sqlite::Statement insert(db_, store::kInsertAnswerSetSql);
  insert.bind(1, std::string_view(set.run));
  insert.bind(2, static_cast<std::int64_t>(set.page));
  insert.bind(3, std::string_view(set.questionnaire));
  insert.bind(4, std::string_view(set.dialog_script));
  insert.bind(5, static_cast<std::int64_t>(set.user_id));
  insert.bind(6, std::string_view(set.answered));
  insert.bind(7, std::string_view(set.line));
  const std::string controls = store::controls_json(set.controls), files = store::files_json(set.files);
  insert.bind(8, std::string_view(controls));
  insert.bind(9, std::string_view(files));
  insert.execute("cannot keep an answer set");
  change.commit();
}

std::vector<AnswerSet> SqliteStore::answer_sets(std::optional<std::uint32_t> user) const {
  sqlite::Statement select(db_, user ? store::kUserAnswerSetsSql : store::kAnswerSetsSql);
  if (user) select.bind(1, static_cast<std::int64_t>(*user));
  std::vector<AnswerSet> sets;
  while (select.step()) {
    AnswerSet& set = sets.emplace_back();
    set.id = select.column_int(0);
    set.run = select.column_text(1);
    set.page = static_cast<std::uint32_t>(select.column_int(2));
    set.questionnaire = select.column_text(3);
    set.dialog_script = select.column_text(4);
    set.user_id = static_cast<std::uint32_t>(select.column_int(5));
    set.answered = select.column_text(6);
    set.line = select.column_text(7);
    set.controls = store::controls_from_json(select.column_text(8));
    set.files = store::files_from_json(select.column_text(9));
  }
  return sets;
}

std::size_t SqliteStore::delete_answer_sets(std::uint32_t user) {
  StoreChange change(*this);
  before_write();
  sqlite::Statement remove(db_, store::kDeleteAnswerSetsSql);
  remove.bind(1, static_cast<std::int64_t>(user));
  remove.execute("cannot delete answer sets");
  const auto removed = static_cast<std::size_t>(sqlite3_changes64(db_.get()));
  change.commit();
  return removed;
}

// The session statements are prepared at their use: a command that serves
// no callers never needs them.
void SqliteStore::claim_session(std::uint32_t user_id, const std::string& node, const std::string& key,
                                std::int64_t since) {
  sqlite::Statement claim(db_, store::kClaimSessionSql);
  claim.bind(1, static_cast<std::int64_t>(user_id));
  claim.bind(2, std::string_view(node));
  claim.bind(3, std::string_view(key));
  claim.bind(4, since);
  claim.execute("cannot record a session");
}

bool SqliteStore::holds_session(std::uint32_t user_id, const std::string& key) const {
  sqlite::Statement holds(db_, store::kHoldsSessionSql);
  holds.bind(1, static_cast<std::int64_t>(user_id));
  holds.bind(2, std::string_view(key));
  return holds.step() && holds.column_int(0) > 0;
}

std::vector<std::string> SqliteStore::sessions_of(const std::string& node) const {
  sqlite::Statement select(db_, store::kSessionsOfSql);
  select.bind(1, std::string_view(node));
  std::vector<std::string> keys;
  while (select.step()) keys.push_back(select.column_text(0));
  return keys;
}

void SqliteStore::release_session(std::uint32_t user_id, const std::string& key) {
  sqlite::Statement release(db_, store::kReleaseSessionSql);
  release.bind(1, static_cast<std::int64_t>(user_id));
  release.bind(2, std::string_view(key));
  release.execute("cannot end a session");
}

void SqliteStore::keep_change(const std::string& id, const std::vector<std::string>& forget) {
  before_write();
  sqlite::Statement keep(db_, store::kKeepChangeSql);
  keep.bind(1, std::string_view(id));
  keep.execute("cannot keep the change's id");
  for (const std::string& gone : forget) {
    sqlite::Statement drop(db_, store::kForgetChangeSql);
    drop.bind(1, std::string_view(gone));
    drop.execute("cannot forget a change's id");
  }
}

bool SqliteStore::change_kept(const std::string& id) const {
  sqlite::Statement kept(db_, store::kChangeKeptSql);
  kept.bind(1, std::string_view(id));
  return kept.step() && kept.column_int(0) > 0;
}

// The log holds the commit; syncing it is what synchronous = FULL would
// have done at the commit. The folder is synced once, for a log made by
// this connection.
void SqliteStore::sync_committed() {
  if (db_.path() == ":memory:") return;
  const auto fail = [this](const std::string& what) {
    throw StoreError("database " + db_.path() + ": cannot sync " + what + ": " + std::strerror(errno));
  };
  const std::string log = db_.path() + "-wal";
  const int fd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) fail("its log");
  } else {
    int synced;
    while ((synced = ::fdatasync(fd)) != 0 && errno == EINTR) {
    }
    const int saved = errno;
    ::close(fd);
    errno = saved;
    if (synced != 0) fail("its log");
  }
  if (folder_synced_) return;
  const std::filesystem::path folder = std::filesystem::absolute(db_.path()).parent_path();
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) fail("its folder");
  const int synced = ::fsync(dir);
  const int saved = errno;
  ::close(dir);
  errno = saved;
  if (synced != 0) fail("its folder");
  folder_synced_ = true;
}

void SqliteStore::require_in_place(std::string_view what) const {
  if (db_.path() == ":memory:") return;
  int moved = 0;
  if (sqlite3_file_control(db_.get(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved != 0)
    throw StoreError("database " + db_.path() + ": " + std::string(what) +
                     ": the file was removed or replaced while in use");
}

void SqliteStore::forget_reads() const {
  users_read_.clear();
  unsaved_.clear();
  settings_read_.reset();
}

void SqliteStore::before_write() const {
  if (change_depth_ == 0) return;
  // On some failures (a full disk, an I/O error) SQLite ends the whole
  // transaction of itself: what follows would be written outside any.
  if (sqlite3_get_autocommit(db_.get()) != 0)
    throw StoreError("database " + db_.path() + ": cannot write: the change it is part of was rolled back");
  // No write came since the inner changes began, so a savepoint taken now
  // holds what one taken at their start would.
  while (savepoints_ < change_depth_ - 1) {
    statements_->savepoint.execute("cannot start a change");
    ++savepoints_;
  }
}

void SqliteStore::begin_change() {
  if (change_depth_ > 0) {
    store_unsaved();
    ++change_depth_;
    return;
  }
  if (read_depth_ > 0) throw StoreError("database " + db_.path() + ": cannot start a change while reading");
  require_in_place("cannot start a change");
  // SQLite opens a file it may not write read-only, and BEGIN IMMEDIATE then
  // succeeds all the same: the first write would be the first to fail.
  if (sqlite3_db_readonly(db_.get(), "main") == 1)
    throw StoreError("database " + db_.path() + ": cannot start a change: the file is read-only");
  statements_->begin.execute("cannot start a change");
  change_depth_ = 1;
  savepoints_ = 0;
  std::optional<std::int64_t> version;
  {
    Use pragma(statements_->data_version);
    if (pragma->step()) version = pragma->column_int(0);
  }
  if (!version || version != data_version_) forget_reads();
  data_version_ = version;
}

void SqliteStore::commit_change() {
  if (change_depth_ == 0) return;
  if (change_depth_ > 1) {
    --change_depth_;
    if (savepoints_ == change_depth_) {
      --savepoints_;
      statements_->release.execute("cannot commit");
    }
    return;
  }
  try {
    store_unsaved();
    require_in_place("cannot commit");
    const auto began = std::chrono::steady_clock::now();
    statements_->commit.execute("cannot commit");
    commit_took(began);
  } catch (...) {
    change_depth_ = 0;
    forget_reads();
    statements_->rollback.try_execute();
    tell_reverted();
    throw;
  }
  change_depth_ = 0;
  if (users_read_.size() > kKeptRecords) forget_reads();
}

void SqliteStore::abandon_change() noexcept {
  if (change_depth_ == 0) return;
  if (--change_depth_ > 0) {
    // What is unsaved is this change's own. Without its savepoint it wrote
    // nothing more, and what was read stays true.
    if (savepoints_ == change_depth_) {
      --savepoints_;
      forget_reads();
      statements_->rollback_to.try_execute();
      statements_->release.try_execute();
      tell_reverted();
    } else if (!unsaved_.empty()) {
      forget_reads();
      tell_reverted();
    }
    return;
  }
  forget_reads();
  statements_->rollback.try_execute();
  tell_reverted();
}

std::uint64_t SqliteStore::outside_changes() const {
  Use version(statements_->data_version);
  return version->step() ? static_cast<std::uint64_t>(version->column_int(0)) : 0;
}

void SqliteStore::begin_read() {
  if (change_depth_ == 0 && read_depth_ == 0) statements_->begin_read.execute("cannot read");
  ++read_depth_;
}

void SqliteStore::end_read() noexcept {
  if (read_depth_ == 0 || --read_depth_ > 0 || change_depth_ > 0) return;
  statements_->commit.try_execute();
}

}  // namespace ventarw
