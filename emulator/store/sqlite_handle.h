// A thin owner of the SQLite C API: a connection, prepared statements with
// bound parameters, and a transaction that rolls back unless committed.
// Every failure becomes a StoreError naming the database file.
#pragma once

#include "emulator/core/store.h"

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace ventarw::sqlite {

class Database {
 public:
  // Opens the file for reading and writing, creating it when missing unless
  // `create` is false; ":memory:" opens a private in-memory database.
  explicit Database(const std::string& path, bool create = true);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3* get() const { return db_; }
  const std::string& path() const { return path_; }

  // Runs fixed SQL of our own (schema, pragmas); never text from outside.
  // `what` says what failed when it does.
  void exec(const std::string& sql, std::string_view what = "cannot update the schema");
  // The same for SQL that SQLite refuses at once, without waiting, while
  // another connection holds a lock (a change of journal mode): tried again
  // until the busy timeout has passed.
  void exec_when_free(const std::string& sql, std::string_view what);
  // Throws a StoreError: what was being done and SQLite's message.
  [[noreturn]] void fail(std::string_view what) const;

 private:
  sqlite3* db_ = nullptr;
  std::string path_;
};

class Statement {
 public:
  Statement(Database& db, const std::string& sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters count from 1, as in SQL's ?1.
  void bind(int index, std::int64_t value);
  void bind(int index, std::string_view text);
  // One step: true when a row is ready to be read.
  bool step();
  // Runs a statement that gives no rows (a transaction's BEGIN, COMMIT) and
  // rewinds it; `what` says what failed when it does.
  void execute(std::string_view what);
  // The same where a failure can only be ignored (a rollback); false then.
  bool try_execute() noexcept;
  // Clears the bindings and rewinds, ready for the next use.
  void reset();

  std::int64_t column_int(int index) const;
  std::string column_text(int index) const;

 private:
  Database& db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE on creation, ROLLBACK on destruction unless commit() ran.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Database& db_;
  bool open_ = true;
};

}  // namespace ventarw::sqlite
