// User records, system settings and password hashes on a PostgreSQL server,
// for a board whose host nodes run on several machines. The same tables as
// the SQLite store's, made from the same field list and migrations, in the
// schema the connection's search_path names; a change is one transaction
// that holds the board's write lock, as an SQLite change holds the file's.
#pragma once

#include "emulator/store/database_store.h"
#include "emulator/store/pg_handle.h"

#include <optional>
#include <string>
#include <unordered_map>

namespace ventarw {

class PostgresStore : public DatabaseStore {
 public:
  // A "postgresql://" or "postgres://" address as libpq reads it.
  explicit PostgresStore(const std::string& address, StoreOpen open = StoreOpen::Create);
  ~PostgresStore() override;

  std::optional<UserRecord> find_user(std::uint32_t id) const override;
  std::vector<std::uint32_t> user_ids() const override;
  void save_user(const UserRecord& record) override;
  void save_users(const std::vector<UserRecord>& records) override;
  bool update_user(std::uint32_t id, const std::function<bool(UserRecord&)>& alter) override;

  // Settings not yet stored keep their defaults.
  Settings load_settings() const override;
  void save_settings(const Settings& settings) override;

  void save_password_hash(std::uint32_t id, const std::string& hash) override;
  std::optional<std::string> password_hash(std::uint32_t id) const override;

  int schema_version() const override;

  // Answer sets: a row each, written inside the change that is open.
  void save_answer_set(const AnswerSet& set) override;
  std::vector<AnswerSet> answer_sets(std::optional<std::uint32_t> user = {}) const override;
  std::size_t delete_answer_sets(std::uint32_t user) override;

  // The session rows, each one statement outside any change of records.
  void claim_session(std::uint32_t user_id, const std::string& node, const std::string& key,
                     std::int64_t since) override;
  bool holds_session(std::uint32_t user_id, const std::string& key) const override;
  std::vector<std::string> sessions_of(const std::string& node) const override;
  void release_session(std::uint32_t user_id, const std::string& key) override;

  // BEGIN, then the board's write lock (a transaction-scoped advisory lock
  // keyed by the database and schema), so that changes of every process on
  // every machine take turns. A lost connection is taken up again here, at
  // the start of a change, never inside one. An inner change is a savepoint
  // of the outer one.
  // The change ids of the host's journal, in the table kept_changes.
  void keep_change(const std::string& id, const std::vector<std::string>& forget) override;
  bool change_kept(const std::string& id) const override;
  void begin_change() override;
  void commit_change() override;
  void abandon_change() noexcept override;
  // Changes committed by other connections since this one last looked.
  std::uint64_t outside_changes() const override;

  // A repeatable-read transaction: one snapshot for the lookups in between.
  void begin_read() override;
  void end_read() noexcept override;

  // The server process of the store's connection, for tests that end it.
  int server_process() const { return db_.server_process(); }

 private:
  void migrate(StoreOpen open);
  // Reaches the server again when the connection was lost between changes.
  void ensure_connected() const;
  // The board's change counter, as this transaction sees it.
  std::int64_t read_changes() const;
  void forget_reads() const;
  void before_write() const;
  void store_user(const UserRecord& record) const;
  void store_unsaved() const;

  mutable pg::Connection db_;
  int change_depth_ = 0;
  mutable int savepoints_ = 0;
  int read_depth_ = 0;
  // Whether the change wrote anything, so that its commit counts it.
  mutable bool wrote_ = false;
  // As the SQLite store keeps them: what a change read and saved, kept into
  // the next change while the board's change counter is where it was.
  struct Kept {
    std::optional<UserRecord> record;
    bool unsaved = false;
  };
  mutable std::unordered_map<std::uint32_t, Kept> users_read_;
  mutable std::vector<std::uint32_t> unsaved_;
  mutable std::optional<Settings> settings_read_;
  std::optional<std::int64_t> kept_at_;       // the counter when what is kept was true
  std::int64_t change_began_at_ = 0;          // the counter when this change took the lock
  mutable std::optional<std::int64_t> seen_;  // the counter outside_changes last saw
  mutable std::uint64_t outside_ = 0;
};

}  // namespace ventarw
