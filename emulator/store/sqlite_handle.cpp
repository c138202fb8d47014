// The SQLite wrapper. Connections wait for a busy database instead of failing
// at once, since the command line and the web front end may share one file.
#include "emulator/store/sqlite_handle.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace ventarw::sqlite {

namespace {

// How long a statement waits for another connection's lock to go.
constexpr int kBusyTimeoutMs = 5000;

}  // namespace

Database::Database(const std::string& path, bool create) : path_(path) {
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still leaves a handle that holds the message; it is null only when
    // SQLite had no memory for one, and then the result code supplies the text.
    const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    // The destructor does not run when a constructor throws, so the handle is closed here, after
    // its message has been copied.
    sqlite3_close(db_);
    db_ = nullptr;
    throw StoreError("database " + path + ": cannot open: " + why);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

Database::~Database() { sqlite3_close_v2(db_); }

void Database::exec(const std::string& sql, std::string_view what) {
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fail(what);
}

void Database::exec_when_free(const std::string& sql, std::string_view what) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (;;) {
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return;
    // Extended codes are on, so the low byte holds the primary code: SQLITE_BUSY_SNAPSHOT, 517,
    // gives 517 & 0xff = 5, SQLITE_BUSY.
    const int primary = rc & 0xff;
    if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || std::chrono::steady_clock::now() >= give_up) fail(what);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void Database::fail(std::string_view what) const {
  // The message is that of the connection's latest failed call, so callers come here before making
  // another call on it.
  throw StoreError("database " + path_ + ": " + std::string(what) + ": " + sqlite3_errmsg(db_));
}

Statement::Statement(Database& db, const std::string& sql) : db_(db) {
  if (sqlite3_prepare_v2(db.get(), sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
    db_.fail("cannot prepare a statement");
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) db_.fail("cannot bind a value");
}

void Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's view need not outlive
  // this call.
  if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
    db_.fail("cannot bind a text");
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  db_.fail("statement failed");
}

void Statement::execute(std::string_view what) {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
    // A row left unread would keep the statement running and its read lock held, so it is rewound
    // on success too.
    sqlite3_reset(stmt_);
    return;
  }
  // The message is taken before the rewind, which may set another.
  const std::string why = sqlite3_errmsg(db_.get());
  sqlite3_reset(stmt_);
  throw StoreError("database " + db_.path() + ": " + std::string(what) + ": " + why);
}

bool Statement::try_execute() noexcept {
  const int rc = sqlite3_step(stmt_);
  sqlite3_reset(stmt_);
  return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  // A rewind alone keeps the bound values; cleared, a parameter not bound next time is NULL.
  sqlite3_clear_bindings(stmt_);
}

std::int64_t Statement::column_int(int index) const { return sqlite3_column_int64(stmt_, index); }

std::string Statement::column_text(int index) const {
  const unsigned char* text = sqlite3_column_text(stmt_, index);
  // The size is asked for after the text, since fetching the text may convert the value and change
  // its length.
  const int size = sqlite3_column_bytes(stmt_, index);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : std::string();
}

Transaction::Transaction(Database& db) : db_(db) { db_.exec("BEGIN IMMEDIATE", "cannot start a transaction"); }

Transaction::~Transaction() {
  // Not through exec, which throws: an exception leaving a destructor ends the program.
  if (open_) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
  db_.exec("COMMIT", "cannot commit");
  // Reached only when COMMIT succeeded; after a failed one the destructor still rolls back.
  open_ = false;
}

}  // namespace ventarw::sqlite
