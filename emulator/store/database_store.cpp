// The engine chosen by the database's name, and the name as it is shown.
#include "emulator/store/database_store.h"

#include "emulator/store/postgres_store.h"
#include "emulator/store/sqlite_store.h"

#include <string_view>

namespace ventarw {

namespace {

// The address forms libpq reads as a server's URI.
constexpr std::string_view kServerSchemes[] = {"postgresql://", "postgres://"};

// Replaces the value of each "password=" in the query part.
void hide_query_passwords(std::string& text, std::size_t query) {
  constexpr std::string_view kKey = "password=";
  for (std::size_t at = text.find(kKey, query); at != std::string::npos; at = text.find(kKey, at + kKey.size())) {
    if (at != query && text[at - 1] != '&') continue;
    const std::size_t value = at + kKey.size();
    const std::size_t end = std::min(text.find('&', value), text.size());
    text.replace(value, end - value, "***");
  }
}

}  // namespace

bool is_server_database(const std::string& db) {
  for (const std::string_view scheme : kServerSchemes)
    if (db.starts_with(scheme)) return true;
  return false;
}

std::unique_ptr<DatabaseStore> open_database_store(const std::string& db, StoreOpen open) {
  if (is_server_database(db)) return std::make_unique<PostgresStore>(db, open);
  return std::make_unique<SqliteStore>(db, open);
}

std::string shown_database(const std::string& db) {
  if (!is_server_database(db)) return db;
  std::string shown = db;
  const std::size_t authority = shown.find("://") + 3;
  const std::size_t query = std::min(shown.find('?', authority), shown.size());
  // user:password@ comes before the first '/' (or '?') after the scheme; the
  // last '@' there ends it, since a password may hold '@' itself when written
  // without escaping.
  const std::size_t path = std::min(shown.find('/', authority), query);
  const std::size_t at = shown.rfind('@', path);
  if (at != std::string::npos && at >= authority) {
    const std::size_t colon = shown.find(':', authority);
    if (colon != std::string::npos && colon < at) shown.replace(colon + 1, at - colon - 1, "***");
  }
  hide_query_passwords(shown, std::min(shown.find('?', authority), shown.size()) + 1);
  return shown;
}

}  // namespace ventarw
