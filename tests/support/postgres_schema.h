// A schema of its own on the test command's throw-away PostgreSQL server for
// one test (tests/support/postgres_cluster starts it; CTest hands the file
// with its address over in VENTARW_TEST_POSTGRES): a store opened on
// address() finds an empty board there, and the schema is dropped after.
#pragma once

#include <string>

struct pg_conn;

class PostgresSchema {
 public:
  PostgresSchema();
  ~PostgresSchema();
  PostgresSchema(const PostgresSchema&) = delete;
  PostgresSchema& operator=(const PostgresSchema&) = delete;

  // The server's address with this schema as the search path.
  const std::string& address() const { return address_; }
  // The server's address alone, for tests that name a schema of their own.
  const std::string& server() const { return server_; }
  // SQL of the test's own, outside any store; a failure fails the test.
  void exec(const std::string& sql);
  // The first column of the first row as text; "" for no row.
  std::string query_text(const std::string& sql);

 private:
  pg_conn* conn_ = nullptr;
  std::string server_;
  std::string name_;
  std::string address_;
};
