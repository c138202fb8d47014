// The PostgreSQL store. Every value goes in through a bound parameter of a
// statement prepared once per connection. Records are kept and saved within
// a change as the SQLite store does it (sqlite_store.h says why), so that a
// change costs the server as few round trips as it can.
#include "emulator/store/postgres_store.h"

#include "emulator/store/answer_set_rows.h"
#include "emulator/store/schema.h"

#include <algorithm>
#include <charconv>

namespace ventarw {

namespace {

// The first key of the board's write lock; the second is made from the
// database's and the schema's names, so that boards on one server (each in
// a database or schema of its own) do not wait for each other.
constexpr std::int32_t kWriteLockClass = 0x56540001;

// The schema version and the board's change counter, one row. The counter
// goes up with every change that wrote, which tells a store that another
// connection has written since it last looked (SQLite's data version).
constexpr const char* kCreateBoardState =
    "CREATE TABLE IF NOT EXISTS board_state (only_row BOOLEAN PRIMARY KEY DEFAULT TRUE CHECK (only_row), "
    "schema_version INTEGER NOT NULL, changes BIGINT NOT NULL)";

// The lock lasts until its transaction ends, so COMMIT or ROLLBACK is what gives it back and no
// unlock statement exists. The two-key form takes two int4 keys: hashtext yields the second, and
// kWriteLockClass must be bound as int4.
const std::string kLockSql =
    "SELECT pg_advisory_xact_lock($1, hashtext(current_database() || '.' || current_schema()))";

// find_user reads the columns by position while walking kUserFields, so this list must keep the
// order of those fields.
std::string select_user_sql() { return "SELECT " + store::user_column_list() + " FROM users WHERE \"ID\" = $1"; }

// Numbers outside a field's range can only come from a table edited by hand;
// they are taken modulo the width, as the host's setters take them.
void read_field(const pg::Result& row, int column, const UserField& field, UserRecord& record) {
  // The member pointer that is set picks the type: text first, then u32, otherwise u16. A
  // hand-edited 65537 in a 16-bit field reads as 1, and -1 as 65535.
  if (field.text != nullptr)
    set_user_text(record, field, row.bytes(0, column));
  else if (field.u32 != nullptr)
    record.*field.u32 = static_cast<std::uint32_t>(row.integer(0, column));
  else
    record.*field.u16 = static_cast<std::uint16_t>(row.integer(0, column));
}

// The counterpart of read_field. store_user calls it once per field in the order of kUserFields,
// which numbers the parameters $1, $2 and so on.
void bind_field(pg::Params& params, const UserField& field, const UserRecord& record) {
  // Texts go as bytea, cut to the field's width, because a code page's bytes need not be valid in
  // the server's text encoding. Numbers go as int8, since a 32-bit unsigned value such as
  // 4294967295 does not fit PostgreSQL's signed int4.
  if (field.text != nullptr)
    params.bytes(std::string_view(record.*field.text).substr(0, field.width));
  else if (field.u32 != nullptr)
    params.int8(record.*field.u32);
  else
    params.int8(record.*field.u16);
}

// Never fails: "12x" gives 12, while an empty text, one that starts with no number or one too
// large for 64 bits gives 0. The caller narrows the result, so "300" for an 8-bit setting becomes
// 44.
std::int64_t decimal(const std::string& text) {
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Records kept from one change into the next at most, as in the SQLite store.
constexpr std::size_t kKeptRecords = 256;

}  // namespace

// db_ connects before the body runs. When migrate throws, the destructor below does not run, but
// db_ is a complete member and closes its connection itself.
PostgresStore::PostgresStore(const std::string& address, StoreOpen open) : db_(address, shown_database(address)) {
  migrate(open);
}

// A change or read still open is taken back, not committed. A failure is ignored, as a destructor
// has nobody to tell.
PostgresStore::~PostgresStore() {
  if (change_depth_ > 0 || read_depth_ > 0) db_.try_exec("ROLLBACK");
}

// Under the write lock, so that stores opened at once on several machines
// migrate one after the other, the later ones finding the work done.
void PostgresStore::migrate(StoreOpen open) {
  // Checked before the transaction starts, so that nothing is created on this path. to_regclass
  // gives NULL for an unknown table, and the query therefore returns one boolean row either way. A
  // board that does exist goes on through the steps below and is brought up to the current schema
  // as well.
  if (open == StoreOpen::Existing) {
    const pg::Result found = db_.run("board_exists", "SELECT to_regclass('board_state') IS NOT NULL", "cannot read");
    if (found.integer(0, 0) == 0)
      throw MissingDatabase("database " + db_.shown() + " holds no board yet (no tables in its schema)");
  }
  // PostgreSQL's schema statements are transactional: when a step fails, the rollback also undoes
  // the tables and columns made before it.
  db_.exec("BEGIN", "cannot start a transaction");
  try {
    // Taken ahead of the first CREATE, so that two stores opening an empty database do not both
    // try to make the tables.
    db_.run("lock", kLockSql, pg::Params().int4(kWriteLockClass), "cannot take the board's write lock");
    db_.exec(kCreateBoardState, "cannot update the schema");
    // only_row defaults to TRUE and is the primary key, so a second insert conflicts and leaves
    // the existing version and counter alone. A new board starts at version 0, which makes the
    // loop below run from step 1.
    db_.exec("INSERT INTO board_state (schema_version, changes) VALUES (0, 0) ON CONFLICT DO NOTHING",
             "cannot update the schema");
    const int found = schema_version();
    // Refused before a migration step runs; the throw passes through the handler below, which
    // rolls back.
    if (found > store::kSchemaVersion)
      throw StoreError("database " + db_.shown() + ": schema version " + std::to_string(found) +
                       " is newer than this program's " + std::to_string(store::kSchemaVersion));
    // A board at version 3 with a program at version 5 runs steps 4 and 5; one already at 5 runs
    // none.
    for (int version = found + 1; version <= store::kSchemaVersion; ++version)
      for (const std::string& sql : store::migration_statements(version, store::Dialect::Postgres))
        db_.exec(sql, "cannot update the schema");
    if (found < store::kSchemaVersion)
      db_.run("set_version", "UPDATE board_state SET schema_version = $1", pg::Params().int4(store::kSchemaVersion),
              "cannot update the schema");
    // A field added to the list later gets its column here, with its default.
    const pg::Result columns =
        db_.run("user_columns",
                "SELECT column_name::text FROM information_schema.columns WHERE table_schema = current_schema() AND "
                "table_name = 'users'",
                "cannot read the schema");
    // Read after the migration steps, so that columns they have just added count as present and
    // are not added twice.
    std::vector<std::string> present;
    for (int row = 0; row < columns.rows(); ++row) present.push_back(columns.bytes(row, 0));
    for (const UserField& field : kUserFields)
      if (std::find(present.begin(), present.end(), field.name) == present.end())
        db_.exec("ALTER TABLE users ADD COLUMN " + store::column_definition(field, store::Dialect::Postgres),
                 "cannot update the schema");
    db_.exec("COMMIT", "cannot update the schema");
  } catch (...) {
    // try_exec does not throw, so the error that stopped the migration is the one passed on, even
    // when the connection is gone and the rollback fails too.
    db_.try_exec("ROLLBACK");
    throw;
  }
}

int PostgresStore::schema_version() const {
  const pg::Result version = db_.run("schema_version", "SELECT schema_version FROM board_state", "cannot read");
  return version.rows() > 0 ? static_cast<int>(version.integer(0, 0)) : 0;
}

void PostgresStore::save_answer_set(const AnswerSet& set) {
  StoreChange change(*this);
  // Needed ahead of a writing statement: it marks the change as having written, without which
  // commit_change would not move the counter and other stores would keep outdated records. It also
  // sets the savepoints of nested changes.
  before_write();
  db_.run("insert_answer_set", store::kInsertAnswerSetSql,
          pg::Params()
              .text(set.run)
              .int8(set.page)
              .text(set.questionnaire)
              .text(set.dialog_script)
              .int8(set.user_id)
              .text(set.answered)
              .text(set.line)
              .text(store::controls_json(set.controls))
              .text(store::files_json(set.files)),
          "cannot keep an answer set");
  change.commit();
}

// The columns are read by position, so the SELECT lists in answer_set_rows.h and the indexes below
// must change together. A row whose JSON cannot be read throws, and the whole call then returns no
// sets.
std::vector<AnswerSet> PostgresStore::answer_sets(std::optional<std::uint32_t> user) const {
  ensure_connected();
  const pg::Result rows =
      user ? db_.run("user_answer_sets", store::kUserAnswerSetsSql, pg::Params().int8(*user), "cannot read answer sets")
           : db_.run("answer_sets", store::kAnswerSetsSql, "cannot read answer sets");
  std::vector<AnswerSet> sets;
  for (int row = 0; row < rows.rows(); ++row) {
    AnswerSet& set = sets.emplace_back();
    set.id = rows.integer(row, 0);
    set.run = rows.bytes(row, 1);
    set.page = static_cast<std::uint32_t>(rows.integer(row, 2));
    set.questionnaire = rows.bytes(row, 3);
    set.dialog_script = rows.bytes(row, 4);
    set.user_id = static_cast<std::uint32_t>(rows.integer(row, 5));
    set.answered = rows.bytes(row, 6);
    set.line = rows.bytes(row, 7);
    set.controls = store::controls_from_json(rows.bytes(row, 8));
    set.files = store::files_from_json(rows.bytes(row, 9));
  }
  return sets;
}

// RETURNING id makes the server send one row per deleted set, and the row count is the result: 0
// when the user had none.
std::size_t PostgresStore::delete_answer_sets(std::uint32_t user) {
  StoreChange change(*this);
  before_write();
  const pg::Result removed = db_.run("delete_answer_sets", std::string(store::kDeleteAnswerSetsSql) + " RETURNING id",
                                     pg::Params().int8(user), "cannot delete answer sets");
  change.commit();
  return static_cast<std::size_t>(removed.rows());
}

// Inside a change or a read a lost connection is left as it is: the transaction went with it, and
// a new session would go on without the earlier statements and the write lock. The next statement
// fails instead. Outside of both, the kept records are dropped before reconnecting.
void PostgresStore::ensure_connected() const {
  if (change_depth_ > 0 || read_depth_ > 0 || !db_.lost()) return;
  forget_reads();
  if (!db_.reconnect()) db_.fail("cannot reach the database server again");
}

// Within a change a record is read from the server once and then served from users_read_,
// including saves not yet written. A missing user is kept too, as an empty record, so asking again
// costs no round trip. Outside a change the kept records are passed over, since another connection
// may have written since.
std::optional<UserRecord> PostgresStore::find_user(std::uint32_t id) const {
  if (change_depth_ > 0)
    if (const auto it = users_read_.find(id); it != users_read_.end()) return it->second.record;
  ensure_connected();
  std::optional<UserRecord> found;
  const pg::Result row = db_.run("select_user", select_user_sql(), pg::Params().int8(id), "cannot read a user");
  if (row.rows() > 0) {
    UserRecord& record = found.emplace();
    int column = 0;
    for (const UserField& field : kUserFields) read_field(row, column++, field, record);
  }
  if (change_depth_ > 0) users_read_.emplace(id, Kept{found, false});
  return found;
}

// Users saved in this change may exist only in memory so far; they are written first, so that the
// query lists them.
std::vector<std::uint32_t> PostgresStore::user_ids() const {
  if (change_depth_ > 0) store_unsaved();
  ensure_connected();
  const pg::Result rows = db_.run("user_ids", "SELECT \"ID\" FROM users ORDER BY \"ID\"", "cannot read the users");
  std::vector<std::uint32_t> ids;
  for (int row = 0; row < rows.rows(); ++row) ids.push_back(static_cast<std::uint32_t>(rows.integer(row, 0)));
  return ids;
}

void PostgresStore::save_user(const UserRecord& record) {
  // A save on its own is a change of its own, holding the lock like any other.
  if (change_depth_ == 0) {
    // The open change raises change_depth_ above zero, so the inner call takes the path below
    // instead of coming back here.
    StoreChange change(*this);
    save_user(record);
    change.commit();
    return;
  }
  // Only memory changes here; the row is written by store_unsaved when the change commits, a
  // nested one begins or user_ids is asked. An id enters unsaved_ once, so saving user 7 three
  // times in a row costs one upsert with the last values.
  UserRecord kept = record;
  fit_user_record(kept);
  Kept& entry = users_read_[record.ID];
  entry.record = std::move(kept);
  if (!entry.unsaved) unsaved_.push_back(record.ID);
  entry.unsaved = true;
  tell_saved(record.ID);
}

void PostgresStore::store_user(const UserRecord& record) const {
  before_write();
  pg::Params params;
  for (const UserField& field : kUserFields) bind_field(params, field, record);
  db_.run("upsert_user", store::upsert_user_sql(store::Dialect::Postgres), params, "cannot store a user");
}

// Each id in unsaved_ has its record in users_read_, which is why at() finds it. If the third of
// five fails, the first two leave the list and three stay, so the list and the unsaved flags still
// agree.
void PostgresStore::store_unsaved() const {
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

void PostgresStore::save_users(const std::vector<UserRecord>& records) {
  StoreChange change(*this);
  for (const UserRecord& record : records) save_user(record);
  change.commit();
}

// Inside a change the write lock is already held, so reading, altering and saving cannot cross
// another store's write. True means that the user exists, even when alter declined and nothing was
// saved.
bool PostgresStore::update_user(std::uint32_t id, const std::function<bool(UserRecord&)>& alter) {
  if (change_depth_ == 0) return Store::update_user(id, alter);
  std::optional<UserRecord> record = find_user(id);
  if (!record) return false;
  if (alter(*record)) save_user(*record);
  return true;
}

// A setting without a row keeps the value a new Settings has. The result is kept only within a
// change, where the write lock stops other stores from altering it.
Settings PostgresStore::load_settings() const {
  if (change_depth_ > 0 && settings_read_) return *settings_read_;
  ensure_connected();
  Settings settings;
  const pg::Result rows = db_.run("select_settings", "SELECT key, value FROM settings", "cannot read the settings");
  for (int row = 0; row < rows.rows(); ++row) {
    const SettingField* field = find_setting(rows.bytes(row, 0));
    if (field == nullptr) continue;  // a setting of a newer program
    const std::string value = rows.bytes(row, 1);
    if (field->text != nullptr)
      set_setting_text(settings, *field, value);
    else if (field->u16 != nullptr)
      settings.*field->u16 = static_cast<std::uint16_t>(decimal(value));
    else
      settings.*field->u8 = static_cast<std::uint8_t>(decimal(value));
  }
  if (change_depth_ > 0) settings_read_ = settings;
  return settings;
}

// A number setting is kept as its decimal digits, the texts as their bytes.
void PostgresStore::save_settings(const Settings& settings) {
  StoreChange change(*this);
  // The kept copy would be outdated after the writes below; the next load reads the table again.
  settings_read_.reset();
  for (const SettingField& field : kSettingFields) {
    before_write();
    std::string value;
    if (field.text != nullptr)
      value = std::string_view(settings.*field.text).substr(0, field.width);
    else if (field.u16 != nullptr)
      value = std::to_string(settings.*field.u16);
    else
      value = std::to_string(settings.*field.u8);
    db_.run("upsert_setting",
            "INSERT INTO settings (key, value) VALUES ($1, $2) ON CONFLICT (key) DO UPDATE SET value = excluded.value",
            pg::Params().text(field.key).bytes(value), "cannot store a setting");
  }
  change.commit();
}

void PostgresStore::save_password_hash(std::uint32_t id, const std::string& hash) {
  StoreChange change(*this);
  // Looked up inside the change, so under the write lock. A user saved earlier in an enclosing
  // change is already in the table, because beginning a nested change writes the unsaved records.
  if (!find_user(id)) throw StoreError("database " + db_.shown() + ": no user " + std::to_string(id));
  before_write();
  db_.run(
      "upsert_password",
      "INSERT INTO passwords (user_id, hash) VALUES ($1, $2) ON CONFLICT (user_id) DO UPDATE SET hash = excluded.hash",
      pg::Params().int8(id).text(hash), "cannot store a password hash");
  change.commit();
}

std::optional<std::string> PostgresStore::password_hash(std::uint32_t id) const {
  ensure_connected();
  const pg::Result row = db_.run("select_password", "SELECT hash FROM passwords WHERE user_id = $1",
                                 pg::Params().int8(id), "cannot read a password hash");
  if (row.rows() == 0) return std::nullopt;
  return row.bytes(0, 0);
}

// A session row is no record change: it moves no change counter, so that
// no other node forgets the records it keeps for a sign-in.
void PostgresStore::claim_session(std::uint32_t user_id, const std::string& node, const std::string& key,
                                  std::int64_t since) {
  ensure_connected();
  db_.run("claim_session", store::kClaimSessionSql, pg::Params().int8(user_id).text(node).text(key).int8(since),
          "cannot record a session");
}

bool PostgresStore::holds_session(std::uint32_t user_id, const std::string& key) const {
  ensure_connected();
  const pg::Result row = db_.run("holds_session", store::kHoldsSessionSql, pg::Params().int8(user_id).text(key),
                                 "cannot read the sessions");
  return row.rows() > 0 && row.integer(0, 0) > 0;
}

std::vector<std::string> PostgresStore::sessions_of(const std::string& node) const {
  ensure_connected();
  const pg::Result rows =
      db_.run("sessions_of", store::kSessionsOfSql, pg::Params().text(node), "cannot read the sessions");
  std::vector<std::string> keys;
  for (int row = 0; row < rows.rows(); ++row) keys.push_back(rows.bytes(row, 0));
  return keys;
}

void PostgresStore::release_session(std::uint32_t user_id, const std::string& key) {
  ensure_connected();
  db_.run("release_session", store::kReleaseSessionSql, pg::Params().int8(user_id).text(key), "cannot end a session");
}

// Opens no change of its own. Called within one, the id is committed or taken back together with
// that change's records; outside one, before_write does nothing and the statements commit one by
// one.
void PostgresStore::keep_change(const std::string& id, const std::vector<std::string>& forget) {
  before_write();
  db_.run("keep_change", store::kKeepChangeSql, pg::Params().text(id), "cannot keep the change's id");
  for (const std::string& gone : forget)
    db_.run("forget_change", store::kForgetChangeSql, pg::Params().text(gone), "cannot forget a change's id");
}

bool PostgresStore::change_kept(const std::string& id) const {
  ensure_connected();
  const pg::Result row =
      db_.run("change_kept", store::kChangeKeptSql, pg::Params().text(id), "cannot read the kept changes");
  return row.rows() > 0 && row.integer(0, 0) > 0;
}

// Does not reconnect by itself: begin_change calls it inside its transaction, and outside_changes
// has checked the connection first.
std::int64_t PostgresStore::read_changes() const {
  const pg::Result row = db_.run("changes", "SELECT changes FROM board_state", "cannot read");
  return row.rows() > 0 ? row.integer(0, 0) : 0;
}

// users_read_ and unsaved_ must be emptied together, as the ids in one point into the other.
// Records not yet written are lost, so call it only when they are stored or being taken back.
void PostgresStore::forget_reads() const {
  users_read_.clear();
  unsaved_.clear();
  settings_read_.reset();
}

void PostgresStore::before_write() const {
  if (change_depth_ == 0) return;
  // After a failed statement the server takes nothing more in this
  // transaction; the change can only be taken back.
  if (db_.failed_transaction())
    throw StoreError("database " + db_.shown() + ": cannot write: the change it is part of failed");
  // Savepoints are set late, so a nested change that only reads costs no round trip. At depth 3
  // with none set, the loop sets two; the outermost change needs none, as ROLLBACK covers it. They
  // share one name, and PostgreSQL applies RELEASE and ROLLBACK TO to the newest.
  wrote_ = true;
  while (savepoints_ < change_depth_ - 1) {
    db_.exec("SAVEPOINT inner_change", "cannot start a change");
    ++savepoints_;
  }
}

void PostgresStore::begin_change() {
  if (change_depth_ > 0) {
    // Done while the depth is still the outer one, so the outer change's records are written ahead
    // of the inner savepoint and survive if the inner change is taken back.
    store_unsaved();
    ++change_depth_;
    return;
  }
  if (read_depth_ > 0) throw StoreError("database " + db_.shown() + ": cannot start a change while reading");
  ensure_connected();
  db_.exec("BEGIN", "cannot start a change");
  try {
    // The lock comes before the counter is read. The other way round, another store could commit
    // in between, and records it had altered would pass as current.
    db_.run("lock", kLockSql, pg::Params().int4(kWriteLockClass), "cannot start a change");
    change_began_at_ = read_changes();
  } catch (...) {
    db_.try_exec("ROLLBACK");
    throw;
  }
  change_depth_ = 1;
  savepoints_ = 0;
  wrote_ = false;
  // Records kept at counter 41 are still good if it reads 41 now; at 43 others have written, and
  // they are dropped. An empty kept_at_ never matches.
  if (kept_at_ != change_began_at_) forget_reads();
  kept_at_ = change_began_at_;
}

void PostgresStore::commit_change() {
  if (change_depth_ == 0) return;
  if (change_depth_ > 1) {
    --change_depth_;
    // Equal only if this inner change set its savepoint: going from depth 3 to 2 with two
    // savepoints releases one. Records still unsaved stay in memory and now belong to the
    // enclosing change.
    if (savepoints_ == change_depth_) {
      --savepoints_;
      db_.exec("RELEASE inner_change", "cannot commit");
    }
    return;
  }
  std::int64_t now = change_began_at_;
  try {
    // Must come before wrote_ is tested, because storing a record is what sets it for a change
    // that only saved users.
    store_unsaved();
    if (wrote_) {
      const pg::Result counted =
          db_.run("count_change", "UPDATE board_state SET changes = changes + 1 RETURNING changes", "cannot commit");
      now = counted.integer(0, 0);
    }
    const auto began = std::chrono::steady_clock::now();
    db_.exec("COMMIT", "cannot commit");
    commit_took(began);
  } catch (...) {
    // With the depth at zero, a later abandon_change returns at once. kept_at_ is cleared because
    // a connection lost during COMMIT leaves it unknown whether the change took effect.
    change_depth_ = 0;
    forget_reads();
    kept_at_.reset();
    db_.try_exec("ROLLBACK");
    tell_reverted();
    throw;
  }
  change_depth_ = 0;
  // Our own change is no outside change, unless one came before it unseen.
  kept_at_ = now;
  // With seen_ 10 and a change going from 10 to 11, seen_ becomes 11 and outside_changes reports
  // nothing. Had the change begun at 12, seen_ stays 10 and the next call notices the other
  // store's write.
  if (seen_ == change_began_at_) seen_ = now;
  if (users_read_.size() > kKeptRecords) forget_reads();
}

void PostgresStore::abandon_change() noexcept {
  if (change_depth_ == 0) return;
  if (--change_depth_ > 0) {
    if (savepoints_ == change_depth_) {
      // The kept records may come from the undone part, so all go; the outer change's own were
      // written when this one began. ROLLBACK TO leaves the savepoint in place, hence the RELEASE.
      // It also makes a transaction spoilt by a failed statement usable again.
      --savepoints_;
      forget_reads();
      db_.try_exec("ROLLBACK TO inner_change");
      db_.try_exec("RELEASE inner_change");
      tell_reverted();
    } else if (!unsaved_.empty()) {
      // Nothing of this change has reached the server, so dropping the records in memory takes it
      // back.
      forget_reads();
      tell_reverted();
    }
    return;
  }
  forget_reads();
  db_.try_exec("ROLLBACK");
  tell_reverted();
}

// The result tells that others wrote, not how often: a counter going from 20 to 23 between two
// calls raises it by one. The first call only notes where the counter stands.
std::uint64_t PostgresStore::outside_changes() const {
  ensure_connected();
  const std::int64_t now = read_changes();
  if (seen_ && *seen_ != now) ++outside_;
  seen_ = now;
  return outside_;
}

void PostgresStore::begin_read() {
  // Repeatable read gives the statements up to end_read one common snapshot. Within a change its
  // own transaction serves, and only the depth is counted.
  if (change_depth_ == 0 && read_depth_ == 0) {
    ensure_connected();
    db_.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", "cannot read");
  }
  ++read_depth_;
}

void PostgresStore::end_read() noexcept {
  // Only the outermost read ends the transaction, and not inside a change, whose COMMIT belongs to
  // commit_change. A call without a matching begin_read does nothing.
  if (read_depth_ == 0 || --read_depth_ > 0 || change_depth_ > 0) return;
  db_.try_exec("COMMIT");
}

}  // namespace ventarw
