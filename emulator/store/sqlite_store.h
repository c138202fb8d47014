// User records, system settings and password hashes in one SQLite database
// file: the store of the command line and the web front end. The file and
// its schema are created on first use (or, opened as Existing, the file must
// be there already); older schemas are migrated.
#pragma once

#include "emulator/store/database_store.h"
#include "emulator/store/sqlite_handle.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace ventarw {

class SqliteStore : public DatabaseStore {
 public:
  // Create: a missing file is made with its schema, as for every command
  // that writes. Existing: a missing file is an error and none is made, for
  // the commands that only read.
  using Open = StoreOpen;

  // A file name, or ":memory:" for a database that lives as long as the store.
  explicit SqliteStore(const std::string& path, Open open = Open::Create);
  ~SqliteStore() override;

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

  // BEGIN IMMEDIATE: the write lock is taken now, so that a database that
  // cannot be written (read-only, locked past the busy timeout, its file
  // removed or replaced) fails here, before the host lets a module write.
  // An inner change is a savepoint of the outer one.
  // The change ids of the host's journal, in the table kept_changes.
  void keep_change(const std::string& id, const std::vector<std::string>& forget) override;
  bool change_kept(const std::string& id) const override;
  // Commits are synced only at a checkpoint (synchronous = NORMAL): one
  // kept with files syncs the log itself.
  void sync_committed() override;
  void begin_change() override;
  void commit_change() override;
  void abandon_change() noexcept override;
  // Changes by other connections, as SQLite counts them for this one.
  std::uint64_t outside_changes() const override;

  // A deferred transaction: one snapshot for the lookups in between.
  void begin_read() override;
  void end_read() noexcept override;

 private:
  // Fails when the database's name no longer leads to the open file.
  void require_in_place(std::string_view what) const;
  // What the change read and wrote, forgotten when it ends.
  void forget_reads() const;
  // Takes the savepoints of the inner changes that have not written yet.
  void before_write() const;
  void store_user(const UserRecord& record) const;
  // Stores the records the change saved so far.
  void store_unsaved() const;

  struct Statements;
  mutable sqlite::Database db_;
  std::unique_ptr<Statements> statements_;
  int change_depth_ = 0;
  // Inner changes whose savepoint is taken, counted from the outermost: an
  // inner change takes it when it first writes, so that one that only reads
  // (most of a host run's steps) costs no statement.
  mutable int savepoints_ = 0;
  int read_depth_ = 0;
  // While a change holds the write lock no other process can alter a
  // record or a setting, so each is read from the file once per change:
  // the host reads the caller's record for every user variable a script
  // shows and every caller present in a roll call. An id without a record
  // is kept as nothing. What was read is kept into the next change as long
  // as no other connection has committed since (SQLite's data version of
  // the file is the same), and forgotten after a write outside a change or
  // a change taken back. A record saved in the change is kept here too, and
  // stored once however often it was saved (a script's SV sets one field a
  // call): when the change commits, when an inner change begins (so that
  // what is unsaved always belongs to the innermost change, which takes it
  // back by forgetting it), or when the user table is read.
  struct Kept {
    std::optional<UserRecord> record;
    bool unsaved = false;
  };
  mutable std::unordered_map<std::uint32_t, Kept> users_read_;
  mutable std::vector<std::uint32_t> unsaved_;  // in the order first saved
  mutable std::optional<Settings> settings_read_;
  std::optional<std::int64_t> data_version_;  // of the file when what is kept was true
  bool folder_synced_ = false;
};

}  // namespace ventarw
