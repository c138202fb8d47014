// A thin owner of libpq: a connection to a PostgreSQL server, statements
// prepared once per connection with every value a bound parameter sent in
// binary, and results read in binary. Every failure becomes a StoreError
// naming the database as messages show it (its password hidden).
#pragma once

#include "emulator/core/store.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace ventarw::pg {

// The values of one statement's parameters, $1 first.
class Params {
 public:
  Params& int4(std::int32_t value);
  Params& int8(std::int64_t value);
  Params& bytes(std::string_view value);  // bytea
  Params& text(std::string_view value);

  int size() const { return static_cast<int>(values_.size()); }
  const unsigned* types() const { return types_.data(); }
  std::vector<const char*> values() const;
  std::vector<int> lengths() const;

 private:
  std::vector<std::string> values_;
  std::vector<unsigned> types_;
};

class Result {
 public:
  explicit Result(pg_result* result) : result_(result) {}
  ~Result();
  Result(Result&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;

  pg_result* get() const { return result_; }
  int rows() const;
  bool null(int row, int column) const;
  // An integer column of any width (int2, int4, int8, bool).
  std::int64_t integer(int row, int column) const;
  // A bytea or text column's bytes.
  std::string bytes(int row, int column) const;

 private:
  pg_result* result_;
};

class Connection {
 public:
  // Connects; `shown` is the database's name as messages show it.
  Connection(const std::string& address, std::string shown);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const std::string& shown() const { return shown_; }

  // Runs the statement prepared under `name` (prepared on its first use on
  // this connection); `what` says what failed when it does.
  Result run(const char* name, const std::string& sql, const Params& params, std::string_view what);
  Result run(const char* name, const std::string& sql, std::string_view what) { return run(name, sql, Params{}, what); }
  // Fixed SQL of our own without parameters (schema steps); never text from outside.
  void exec(const std::string& sql, std::string_view what);
  // The same where a failure can only be ignored (a rollback); false then.
  bool try_exec(const char* sql) noexcept;

  // The connection broke (the server went away or ended it).
  bool lost() const;
  // Connects again after a loss; false when the server cannot be reached.
  bool reconnect();
  // Inside a transaction that a failed statement has spoilt: only a
  // rollback is taken from here on.
  bool failed_transaction() const;
  // The server process serving this connection.
  int server_process() const;

  [[noreturn]] void fail(std::string_view what) const;

 private:
  std::string message() const;

  pg_conn* conn_ = nullptr;
  std::string shown_;
  std::set<std::string> prepared_;
};

}  // namespace ventarw::pg
