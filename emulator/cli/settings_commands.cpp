// `ventarw settings import|show`: the system settings between JSON and the
// database. An import changes the keys it gives and keeps the others.
#include "emulator/cli/board_lock.h"
#include "emulator/cli/commands.h"
#include "emulator/cli/settings_json.h"
#include "emulator/store/sqlite_store.h"

#include <iostream>

namespace ventarw::cli {

int import_settings(const Options& o) {
  const Json document = read_json_file(o.file);
  SqliteStore store(o.db);
  HostLock lock(database_folder(o.db));
  HostLock::Hold hold(&lock);
  store.save_settings(settings_from_json(document, o.file, store.load_settings()));
  std::cerr << "ventarw: settings imported into " << o.db << '\n';
  return 0;
}

int show_settings(const Options& o) {
  SqliteStore store(o.db);
  std::cout << settings_to_json(store.load_settings()).dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
  return 0;
}

}  // namespace ventarw::cli
