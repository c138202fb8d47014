// `ventarw users import|show|list|passwd`: user records between JSON and the
// database, and password hashes. Nothing here prints a password or a hash.
// Only import makes a database; the others need one that is there.
#include "emulator/cli/board_lock.h"
#include "emulator/cli/cli_error.h"
#include "emulator/cli/commands.h"
#include "emulator/cli/database_code_page.h"
#include "emulator/cli/host_options.h"
#include "emulator/cli/password.h"
#include "emulator/cli/user_json.h"
#include "emulator/store/database_store.h"

#include <iostream>

namespace ventarw::cli {

namespace {

UserRecord existing_user(const DatabaseStore& store, const Options& o) {
  std::optional<UserRecord> record = store.find_user(o.id);
  if (!record) throw CliError("no user " + std::to_string(o.id) + " in " + shown_database(o.db));
  return *record;
}

// Records are decoded from the code page; a byte that is none of its text
// becomes U+FFFD instead of stopping the dump.
void print_json(const Json& value) { std::cout << value.dump(2, ' ', false, Json::error_handler_t::replace) << '\n'; }

constexpr const char* kMakingUsers = "users import FILE";

}  // namespace

int import_users(const Options& o) {
  // The whole file is checked before the database is opened for writing.
  const std::vector<UserRecord> records = users_from_json(read_json_file(o.file), o.file, database_code_page(o.db));
  const std::unique_ptr<DatabaseStore> store = open_database_store(o.db);
  const std::unique_ptr<HostLock> lock = database_lock(o.db);
  HostLock::Hold hold(lock.get());
  store->save_users(records);
  std::cerr << "ventarw: " << records.size() << " user record" << (records.size() == 1 ? "" : "s") << " imported into "
            << shown_database(o.db) << '\n';
  return 0;
}

int show_user(const Options& o) {
  require_database(o, kMakingUsers);
  const std::unique_ptr<DatabaseStore> store = open_database_store(o.db, StoreOpen::Existing);
  print_json(user_to_json(existing_user(*store, o), board_code_page(store->load_settings())));
  return 0;
}

int list_users(const Options& o) {
  require_database(o, kMakingUsers);
  const std::unique_ptr<DatabaseStore> store = open_database_store(o.db, StoreOpen::Existing);
  const CodePage page = board_code_page(store->load_settings());
  Json records = Json::array();
  for (const std::uint32_t id : store->user_ids())
    if (const std::optional<UserRecord> record = store->find_user(id)) records.push_back(user_to_json(*record, page));
  print_json(records);
  return 0;
}

// A password belongs to a user already there: a database made here could
// hold none.
int set_password(const Options& o) {
  require_database(o, kMakingUsers);
  const std::unique_ptr<DatabaseStore> store = open_database_store(o.db, StoreOpen::Existing);
  existing_user(*store, o);
  Password password;
  const std::string hash = hash_password(read_password(password));
  const std::unique_ptr<HostLock> lock = database_lock(o.db);
  HostLock::Hold hold(lock.get());
  store->save_password_hash(o.id, hash);
  std::cerr << "ventarw: password of user " << o.id << " set\n";
  return 0;
}

}  // namespace ventarw::cli
