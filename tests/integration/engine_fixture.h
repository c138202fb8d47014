// The command line on each database engine, for the tests that run one table
// of cases on both: an SQLite file in the work folder, or a schema of its own
// on the test command's PostgreSQL server, whose address carries a password
// that no output of ventarw may show.
#pragma once

#include "tests/integration/ventarw_fixture.h"
#include "tests/support/postgres_schema.h"

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

enum class Engine { Sqlite, Postgres };

// The engines a table runs on. Columns: engine, name in the test's name.
struct EngineRow {
  Engine engine;
  const char* name;
};
inline constexpr EngineRow kEngineRows[] = {
    // clang-format off
    {Engine::Sqlite,   "sqlite"},
    {Engine::Postgres, "postgres"},
    // clang-format on
};
inline const auto kEngines = ::testing::Values(Engine::Sqlite, Engine::Postgres);

inline std::string engine_name(Engine engine) {
  for (const EngineRow& row : kEngineRows)
    if (row.engine == engine) return row.name;
  return "unknown";
}

inline constexpr const char* kServerPassword = "pw-never-shown-57";

// The test server's address with a password: the server trusts its
// connections, so the password is carried and ignored.
inline std::string with_password(const std::string& address) {
  const std::size_t user_end = address.find('@');
  if (user_end == std::string::npos) return address;
  return address.substr(0, user_end) + ":" + kServerPassword + address.substr(user_end);
}

// The database's name as ventarw's messages show it: the password "***".
inline std::string shown_name(std::string db) {
  if (const std::size_t at = db.find(kServerPassword); at != std::string::npos)
    db.replace(at, std::string_view(kServerPassword).size(), "***");
  return db;
}

// The first column of the first row of one query on an SQLite file, outside
// ventarw; "" for no row.
inline std::string sqlite_query_text(const std::string& path, const std::string& sql) {
  sqlite3* handle = nullptr;
  sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  std::string text;
  if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW &&
      sqlite3_column_text(stmt, 0) != nullptr)
    text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  sqlite3_finalize(stmt);
  sqlite3_close(handle);
  return text;
}

// The work folder's board on the engine of the test's parameter: Engine
// alone, or a case of a table with its engine last.
class OnEngine : public VentarwRun {
 protected:
  void use_engine(Engine engine) {
    engine_ = engine;
    if (engine != Engine::Postgres) return;
    schema_.emplace();
    db = with_password(schema_->address());
    secret = kServerPassword;
  }
  Engine engine() const { return engine_; }

  // One query of the test's own on the board's database, outside ventarw.
  std::string query_text(const std::string& sql) const {
    return engine_ == Engine::Postgres ? schema_->query_text(sql) : sqlite_query_text(db, sql);
  }
  // Whether anything made the board's database: the file, or a table in the schema.
  bool database_made() const {
    if (engine_ == Engine::Sqlite) return std::filesystem::exists(db);
    return query_text("SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema()") != "0";
  }
  PostgresSchema& schema() { return *schema_; }

 private:
  Engine engine_ = Engine::Sqlite;
  mutable std::optional<PostgresSchema> schema_;
};

inline Engine engine_of(Engine engine) { return engine; }
template <class Case>
Engine engine_of(const std::tuple<Case, Engine>& row) {
  return std::get<1>(row);
}

template <class Param = Engine>
class EngineTest : public OnEngine, public ::testing::WithParamInterface<Param> {
 protected:
  void SetUp() override { use_engine(engine_of(this->GetParam())); }
  // The case of a row of (case, engine).
  const auto& row() const { return std::get<0>(this->GetParam()); }
};

// Test names: the engine, or a case's id and its engine.
inline std::string engine_id(const ::testing::TestParamInfo<Engine>& info) { return engine_name(info.param); }
template <class Case>
std::string case_engine_id(const ::testing::TestParamInfo<std::tuple<Case, Engine>>& info) {
  return std::string(std::get<0>(info.param).id) + "_" + engine_name(std::get<1>(info.param));
}
