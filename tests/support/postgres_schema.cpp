// The test schemas: named by the process and a count, so that tests run at
// once (ctest -j) never meet.
#include "tests/support/postgres_schema.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace {

// The variable holds the path of a file whose first line is the address. An unset variable or an
// unreadable file gives "", which the constructor reports as no server.
std::string server_address() {
  const char* file = std::getenv("VENTARW_TEST_POSTGRES");
  if (file == nullptr) return "";
  std::ifstream in(file);
  std::string address;
  std::getline(in, address);
  return address;
}

}  // namespace

PostgresSchema::PostgresSchema() : server_(server_address()) {
  static int made = 0;
  if (server_.empty()) {
    ADD_FAILURE() << "no PostgreSQL server: run the tests through ctest, which starts one";
    return;
  }
  conn_ = PQconnectdb(server_.c_str());
  if (PQstatus(conn_) != CONNECTION_OK) {
    ADD_FAILURE() << "cannot reach the test server: " << PQerrorMessage(conn_);
    return;
  }
  // DROP SCHEMA with CASCADE sends notices about what it drops, and libpq would print them to
  // stderr.
  PQsetNoticeProcessor(
      conn_, [](void*, const char*) {}, nullptr);
  // The name stays empty until the connection stands, which tells the destructor whether there is
  // a schema to drop. Process 4711 names its second one test_4711_2.
  name_ = "test_" + std::to_string(getpid()) + "_" + std::to_string(++made);
  exec("CREATE SCHEMA " + name_);
  // %3D is "=" encoded for the URI, so the server gets the option -csearch_path=test_4711_2.
  address_ = server_ + "?options=-csearch_path%3D" + name_;
}

PostgresSchema::~PostgresSchema() {
  if (!name_.empty()) exec("DROP SCHEMA " + name_ + " CASCADE");
  PQfinish(conn_);
}

void PostgresSchema::exec(const std::string& sql) {
  // For CREATE SCHEMA the path names a schema that does not exist yet, which PostgreSQL accepts.
  PGresult* result = PQexec(conn_, ("SET search_path TO " + name_ + "; " + sql).c_str());
  const ExecStatusType status = PQresultStatus(result);
  EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(conn_);
  PQclear(result);
}

std::string PostgresSchema::query_text(const std::string& sql) {
  exec("SELECT 1");  // sets the search path
  PGresult* result = PQexec(conn_, sql.c_str());
  std::string text;
  if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0) text = PQgetvalue(result, 0, 0);
  PQclear(result);
  return text;
}
