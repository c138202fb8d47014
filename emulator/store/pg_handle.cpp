// The libpq wrapper. Parameters and results travel in binary, so that a
// record's texts (a code page's bytes) reach the server as they are and
// numbers need no formatting; a statement is prepared once per connection
// and again after a reconnection, which starts a new session.
#include "emulator/store/pg_handle.h"

#include <libpq-fe.h>

#include <array>
#include <cstring>

namespace ventarw::pg {

namespace {

// The type oids of PostgreSQL's built-in types, fixed by its catalog.
constexpr unsigned kBool = 16;
constexpr unsigned kBytea = 17;
constexpr unsigned kInt8 = 20;
constexpr unsigned kInt2 = 21;
constexpr unsigned kInt4 = 23;
constexpr unsigned kText = 25;

// Seconds a connection attempt waits for an unreachable server, unless the
// address sets its own connect_timeout.
constexpr const char* kConnectTimeout = "10";

template <typename T>
std::string big_endian(T value) {
  std::string out(sizeof(T), '\0');
  auto bits = static_cast<std::make_unsigned_t<T>>(value);
  for (std::size_t i = sizeof(T); i-- > 0;) {
    out[i] = static_cast<char>(bits & 0xff);
    bits = static_cast<decltype(bits)>(bits >> 8);
  }
  return out;
}

// The server's notices ("already exists, skipping") are no business of the
// command's output, which libpq would print them to.
void ignore_notice(void*, const char*) {}

std::string trimmed(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

Params& Params::int4(std::int32_t value) {
  values_.push_back(big_endian(value));
  types_.push_back(kInt4);
  return *this;
}

Params& Params::int8(std::int64_t value) {
  values_.push_back(big_endian(value));
  types_.push_back(kInt8);
  return *this;
}

Params& Params::bytes(std::string_view value) {
  values_.emplace_back(value);
  types_.push_back(kBytea);
  return *this;
}

Params& Params::text(std::string_view value) {
  values_.emplace_back(value);
  types_.push_back(kText);
  return *this;
}

std::vector<const char*> Params::values() const {
  std::vector<const char*> out;
  for (const std::string& v : values_) out.push_back(v.data());
  return out;
}

std::vector<int> Params::lengths() const {
  std::vector<int> out;
  for (const std::string& v : values_) out.push_back(static_cast<int>(v.size()));
  return out;
}

Result::~Result() { PQclear(result_); }

int Result::rows() const { return PQntuples(result_); }

bool Result::null(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }

std::int64_t Result::integer(int row, int column) const {
  const auto* data = reinterpret_cast<const unsigned char*>(PQgetvalue(result_, row, column));
  const int length = PQgetlength(result_, row, column);
  std::uint64_t bits = 0;
  for (int i = 0; i < length && i < 8; ++i) bits = (bits << 8) | data[i];
  // Sign-extended from the column's width.
  switch (PQftype(result_, column)) {
    case kInt2:
      return static_cast<std::int16_t>(bits);
    case kInt4:
      return static_cast<std::int32_t>(bits);
    case kBool:
      return bits != 0;
    default:
      return static_cast<std::int64_t>(bits);
  }
}

std::string Result::bytes(int row, int column) const {
  return std::string(PQgetvalue(result_, row, column), static_cast<std::size_t>(PQgetlength(result_, row, column)));
}

Connection::Connection(const std::string& address, std::string shown) : shown_(std::move(shown)) {
  // The address comes last, so that what it sets wins.
  const std::array<const char*, 4> keys = {"connect_timeout", "application_name", "dbname", nullptr};
  const std::array<const char*, 4> values = {kConnectTimeout, "ventarw", address.c_str(), nullptr};
  conn_ = PQconnectdbParams(keys.data(), values.data(), 1);
  if (conn_ == nullptr) throw StoreError("database " + shown_ + ": cannot connect: out of memory");
  if (PQstatus(conn_) != CONNECTION_OK) {
    const std::string why = message();
    PQfinish(conn_);
    conn_ = nullptr;
    throw StoreError("database " + shown_ + ": cannot connect: " + why);
  }
  PQsetNoticeProcessor(conn_, ignore_notice, nullptr);
}

Connection::~Connection() { PQfinish(conn_); }

std::string Connection::message() const {
  std::string why = trimmed(PQerrorMessage(conn_));
  // libpq does not echo a password, but a server's message might: never shown.
  if (const char* password = PQpass(conn_); password != nullptr && *password != '\0')
    for (std::size_t at = why.find(password); at != std::string::npos; at = why.find(password, at + 3))
      why.replace(at, std::strlen(password), "***");
  return why;
}

void Connection::fail(std::string_view what) const {
  if (lost())
    throw StoreError("database " + shown_ + ": " + std::string(what) +
                     ": the connection to the database server was lost: " + message());
  throw StoreError("database " + shown_ + ": " + std::string(what) + ": " + message());
}

Result Connection::run(const char* name, const std::string& sql, const Params& params, std::string_view what) {
  if (!prepared_.contains(name)) {
    Result prepared(PQprepare(conn_, name, sql.c_str(), params.size(), params.types()));
    if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) fail(what);
    prepared_.insert(name);
  }
  const std::vector<const char*> values = params.values();
  const std::vector<int> lengths = params.lengths();
  const std::vector<int> formats(values.size(), 1);
  Result result(PQexecPrepared(conn_, name, params.size(), values.data(), lengths.data(), formats.data(), 1));
  const ExecStatusType status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(what);
  return result;
}

void Connection::exec(const std::string& sql, std::string_view what) {
  Result result(PQexec(conn_, sql.c_str()));
  const ExecStatusType status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(what);
}

bool Connection::try_exec(const char* sql) noexcept {
  Result result(PQexec(conn_, sql));
  return PQresultStatus(result.get()) == PGRES_COMMAND_OK;
}

bool Connection::lost() const { return PQstatus(conn_) == CONNECTION_BAD; }

bool Connection::reconnect() {
  PQreset(conn_);
  prepared_.clear();
  return PQstatus(conn_) == CONNECTION_OK;
}

bool Connection::failed_transaction() const { return PQtransactionStatus(conn_) == PQTRANS_INERROR; }

int Connection::server_process() const { return PQbackendPID(conn_); }

}  // namespace ventarw::pg
