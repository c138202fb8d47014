// `ventarw settings import|show`: the system settings between JSON and the
// database. An import changes the keys it gives and keeps the others; the
// whole file is checked before a database is opened, so that a bad file
// changes nothing and makes no database. show needs one that is there.
#include "emulator/cli/board_lock.h"
#include "emulator/cli/commands.h"
#include "emulator/cli/host_options.h"
#include "emulator/cli/settings_json.h"
#include "emulator/core/shown_text.h"
#include "emulator/store/database_store.h"

#include <iostream>

namespace ventarw::cli {

int import_settings(const Options& o) {
  const Json document = read_json_file(o.file);
  std::vector<std::string> warnings;
  settings_from_json(document, o.file, Settings{}, &warnings);
  for (const std::string& warning : warnings) std::cerr << "ventarw: warning: " << escaped(warning) << '\n';
  const std::unique_ptr<DatabaseStore> store = open_database_store(o.db);
  const std::unique_ptr<HostLock> lock = database_lock(o.db);
  HostLock::Hold hold(lock.get());
  store->save_settings(settings_from_json(document, o.file, store->load_settings()));
  std::cerr << "ventarw: settings imported into " << shown_database(o.db) << '\n';
  return 0;
}

int show_settings(const Options& o) {
  require_database(o, "settings import FILE");
  const std::unique_ptr<DatabaseStore> store = open_database_store(o.db, StoreOpen::Existing);
  std::cout << settings_to_json(store->load_settings()).dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
  return 0;
}

}  // namespace ventarw::cli
