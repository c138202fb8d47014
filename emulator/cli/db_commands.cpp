// `ventarw db copy FROM TO`: a board's user records, settings, password
// hashes and answer sets moved from one database to another, of either engine, through the
// stores alone. FROM is read in one snapshot and never made; TO is made when
// missing and written in one change, so that it holds the whole board or,
// when anything fails, nothing of it. A TO that holds a board already is
// refused, since the copy would mix two boards' records.
#include "emulator/cli/board_lock.h"
#include "emulator/cli/cli_error.h"
#include "emulator/cli/commands.h"
#include "emulator/store/database_store.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace ventarw::cli {

namespace {

// What a board holds, as one snapshot of FROM gives it.
struct Board {
  std::vector<UserRecord> users;
  Settings settings;
  std::vector<std::pair<std::uint32_t, std::string>> hashes;  // user id, hash
  std::vector<AnswerSet> answer_sets;                         // oldest first
};

Board read_board(DatabaseStore& store) {
  Board board;
  StoreRead read(store);
  for (const std::uint32_t id : store.user_ids()) {
    if (std::optional<UserRecord> record = store.find_user(id)) board.users.push_back(std::move(*record));
    if (std::optional<std::string> hash = store.password_hash(id)) board.hashes.emplace_back(id, std::move(*hash));
  }
  board.settings = store.load_settings();
  board.answer_sets = store.answer_sets();
  return board;
}

// One server address however its scheme is spelt: both name the same thing
// to libpq.
std::string server_key(const std::string& db) {
  constexpr std::string_view kShort = "postgres://";
  return db.starts_with(kShort) ? "postgresql://" + db.substr(kShort.size()) : db;
}

// Two names of one database: the same server address, or the same file
// (a link, another spelling of its path). A file that is not there yet is
// no other name of one that is.
bool same_database(const std::string& from, const std::string& to) {
  if (is_server_database(from) || is_server_database(to)) return server_key(from) == server_key(to);
  std::error_code error;
  return std::filesystem::equivalent(from, to, error) && !error;
}

// A database in memory starts empty and is gone when the command ends: a
// copy from it has nothing to take, and one into it keeps nothing.
void require_lasting(const std::string& db, const char* side) {
  if (db == ":memory:")
    throw UsageError(std::string(side) + " is :memory:, a database that lives only as long as the command: name a " +
                     "database file or a postgresql:// address");
}

void require_source(const std::string& from) {
  if (is_server_database(from)) return;  // the store says when a server holds no board
  std::error_code error;
  if (!std::filesystem::exists(from, error))
    throw CliError("database " + from + " does not exist: there is nothing to copy");
}

// The board already in TO, as the refusal names it; empty for a TO that
// holds none (no users, the settings a new database starts with, no answer sets).
std::string board_held(const DatabaseStore& to) {
  const std::size_t users = to.user_ids().size();
  if (users > 0) return std::to_string(users) + " user record" + (users == 1 ? "" : "s");
  if (!(to.load_settings() == Settings{})) return "settings of its own";
  if (const std::size_t sets = to.answer_sets().size(); sets > 0)
    return std::to_string(sets) + " answer set" + (sets == 1 ? "" : "s");
  return "";
}

std::string counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

void define_db_copy(CLI::App& app, Options& o) {
  app.add_option("FROM", o.copy_from, "the database to copy: an SQLite file or a postgresql:// address (only read)")
      ->required();
  app.add_option("TO", o.copy_to,
                 "the database to copy into, made when missing; it must hold no board yet (no users, no settings "
                 "of its own)")
      ->required();
}

int copy_database(const Options& o) {
  require_lasting(o.copy_from, "FROM");
  require_lasting(o.copy_to, "TO");
  if (same_database(o.copy_from, o.copy_to))
    throw UsageError("FROM and TO name one database (" + shown_database(o.copy_to) + "): name another TO");
  require_source(o.copy_from);

  // Both boards' locks: one folder lock for the files (two locks of one
  // folder in one process would wait for each other), then each server's, in
  // the order of their names, so that two copies the opposite way round
  // cannot each hold one and wait for the other.
  std::vector<std::unique_ptr<HostLock>> locks;
  std::vector<std::string> folders = database_folder(o.copy_from);
  for (const std::string& folder : database_folder(o.copy_to)) folders.push_back(folder);
  if (!folders.empty()) locks.push_back(std::make_unique<FolderLock>(folders));
  for (const std::string& db : {std::min(o.copy_from, o.copy_to), std::max(o.copy_from, o.copy_to)})
    if (is_server_database(db)) locks.push_back(database_lock(db));
  std::vector<std::unique_ptr<HostLock::Hold>> holds;
  for (const std::unique_ptr<HostLock>& lock : locks) holds.push_back(std::make_unique<HostLock::Hold>(lock.get()));

  const std::unique_ptr<DatabaseStore> from = open_database_store(o.copy_from, StoreOpen::Existing);
  const Board board = read_board(*from);

  const std::unique_ptr<DatabaseStore> to = open_database_store(o.copy_to);
  StoreChange change(*to);
  // Looked at inside the change, so that no other process fills TO between the look and the copy.
  if (const std::string held = board_held(*to); !held.empty())
    throw CliError(shown_database(o.copy_to) + " already holds a board (" + held +
                   "): nothing was copied; copy into a new database file, or a server database or schema that "
                   "holds no board yet");
  to->save_users(board.users);
  to->save_settings(board.settings);
  for (const auto& [id, hash] : board.hashes) to->save_password_hash(id, hash);
  // In the order kept, so that TO numbers them as FROM did (without the gaps of sets deleted).
  for (const AnswerSet& set : board.answer_sets) to->save_answer_set(set);
  change.commit();

  std::cerr << "ventarw: copied " << counted(board.users.size(), "user record", "user records") << ", "
            << counted(std::size(kSettingFields), "setting", "settings") << ", "
            << counted(board.hashes.size(), "password hash", "password hashes") << " and "
            << counted(board.answer_sets.size(), "answer set", "answer sets") << " from " << shown_database(o.copy_from)
            << " into " << shown_database(o.copy_to) << '\n';
  return 0;
}

}  // namespace ventarw::cli
