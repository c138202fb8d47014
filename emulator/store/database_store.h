// A store on a database, whichever engine keeps it: an SQLite file on one
// machine, or a PostgreSQL server that several machines reach. Every
// command that opens --db opens it through open_database_store, which picks
// the engine from the name.
#pragma once

#include "emulator/core/session_claims.h"
#include "emulator/core/store.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ventarw {

// Create: a missing database (or, on a server, its tables) is made with its
// schema, as for every command that writes. Existing: a missing one is an
// error and none is made, for the commands that only read.
enum class StoreOpen { Create, Existing };

// Opened as Existing, a database that holds no board yet.
class MissingDatabase : public StoreError {
 public:
  using StoreError::StoreError;
};

// A database keeps the callers' session rows too (session_claims.h), outside
// any change of records: a row is one statement of its own.
class DatabaseStore : public Store, public SessionClaims {
 public:
  // All of them or, when one fails, none.
  virtual void save_users(const std::vector<UserRecord>& records) = 0;
  // A password hash as crypto_pwhash_str makes it, for an existing user; the
  // store keeps it as given and never shows it.
  virtual void save_password_hash(std::uint32_t id, const std::string& hash) = 0;
  virtual std::optional<std::string> password_hash(std::uint32_t id) const = 0;
  virtual int schema_version() const = 0;

  // Told how long each change's COMMIT took (the server's metrics). Set it
  // before the store is used; unset: nothing is told.
  using CommitTimer = std::function<void(std::chrono::steady_clock::duration)>;
  void time_commits(CommitTimer told) { commit_timer_ = std::move(told); }

 protected:
  void commit_took(std::chrono::steady_clock::time_point since) const {
    if (commit_timer_) commit_timer_(std::chrono::steady_clock::now() - since);
  }

 private:
  CommitTimer commit_timer_;
};

// "postgresql://..." or "postgres://...": a database server; anything else
// is an SQLite file (or ":memory:").
bool is_server_database(const std::string& db);
std::unique_ptr<DatabaseStore> open_database_store(const std::string& db, StoreOpen open = StoreOpen::Create);
// The name as messages show it: a server address's password replaced by
// "***", wherever the address carries one.
std::string shown_database(const std::string& db);

}  // namespace ventarw
