// The board's schema on the server, made and dropped through libpq, and
// amcheck run over it. The SQL is our own; the schema's name is made here of
// a fixed prefix and numbers, never taken from outside.
#include "bench/load/server_board.h"

#include "bench/load/load_setup.h"
#include "emulator/store/database_store.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <stdexcept>

namespace ventarw::web::load {

namespace {

// One connection for a few statements; throws with the server's message.
class Session {
 public:
  explicit Session(const std::string& address) : conn_(PQconnectdb(address.c_str())) {
    if (PQstatus(conn_) != CONNECTION_OK)
      throw std::runtime_error("cannot reach " + shown_database(address) + ": " + PQerrorMessage(conn_));
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
  }
  ~Session() { PQfinish(conn_); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs `sql`; gives its rows, each column as text, or the error in `error`.
  std::vector<std::vector<std::string>> query(const std::string& sql, std::string& error) {
    PGresult* result = PQexec(conn_, sql.c_str());
    std::vector<std::vector<std::string>> rows;
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      error = PQerrorMessage(conn_);
      while (!error.empty() && error.back() == '\n') error.pop_back();
    }
    for (int r = 0; status == PGRES_TUPLES_OK && r < PQntuples(result); ++r) {
      rows.emplace_back();
      for (int c = 0; c < PQnfields(result); ++c) rows.back().push_back(PQgetvalue(result, r, c));
    }
    PQclear(result);
    return rows;
  }
  void exec(const std::string& sql) {
    std::string error;
    query(sql, error);
    if (!error.empty()) throw std::runtime_error(sql + ": " + error);
  }

 private:
  PGconn* conn_;
};

// The board's heap tables and B-tree indexes, with amcheck's findings.
constexpr const char* kTables =
    "SELECT c.relname::text FROM pg_class c WHERE c.relnamespace = current_schema()::regnamespace "
    "AND c.relkind = 'r'";
constexpr const char* kHeapFindings =
    "SELECT c.relname::text, v.blkno::text, v.msg FROM pg_class c, public.verify_heapam(c.oid) v "
    "WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind = 'r'";
constexpr const char* kIndexChecks =
    "SELECT c.relname::text, public.bt_index_check(c.oid, true)::text FROM pg_index i "
    "JOIN pg_class c ON c.oid = i.indexrelid JOIN pg_am a ON a.oid = c.relam "
    "WHERE c.relnamespace = current_schema()::regnamespace AND a.amname = 'btree'";

}  // namespace

std::string server_address(const std::filesystem::path& given) {
  const std::string text = given.string();
  if (is_server_database(text)) return text;
  std::string address = read_file(given);
  address = address.substr(0, address.find('\n'));
  if (!is_server_database(address)) throw std::runtime_error(text + " holds no postgresql:// address");
  return address;
}

ServerBoard::ServerBoard(const std::string& server, const std::string& prefix) : server_(server) {
  static unsigned made = 0;
  schema_ = prefix + "_" + std::to_string(getpid()) + "_" + std::to_string(++made);
  Session(server_).exec("CREATE SCHEMA " + schema_);
  address_ = server_ + (server_.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema_;
}

ServerBoard::~ServerBoard() {
  if (kept_) return;
  try {
    Session(server_).exec("DROP SCHEMA " + schema_ + " CASCADE");
  } catch (const std::exception&) {
    // A board left on a throw-away server goes with the server.
  }
}

std::string server_check(const std::string& address) {
  Session db(address);
  std::string error;
  // Two runs at once may both create it: the second finds it made.
  db.query("CREATE EXTENSION IF NOT EXISTS amcheck WITH SCHEMA public", error);
  if (!error.empty() && db.query("SELECT 1 FROM pg_extension WHERE extname = 'amcheck'", error).empty())
    return "amcheck cannot be had: " + error;
  error.clear();
  const std::size_t tables = db.query(kTables, error).size();
  std::string found;
  for (const auto& row : db.query(kHeapFindings, error))
    found += (found.empty() ? "" : "; ") + row[0] + " block " + row[1] + ": " + row[2];
  const std::size_t indexes = db.query(kIndexChecks, error).size();
  if (!error.empty()) return error;
  if (!found.empty()) return found;
  if (tables == 0 || indexes == 0) return "no tables or indexes in the board's schema to check";
  return "ok";
}

}  // namespace ventarw::web::load
