// `ventarw run`: one slot from start to end. Everything the run needs is
// checked first (database, answers, user, drives, module), so that a wrong
// command line fails before the module writes anything; the checker's errors
// in the scripts are said before the run, which goes on all the same.
#include "emulator/cli/answered_slot.h"
#include "emulator/cli/board_lock.h"
#include "emulator/cli/commands.h"
#include "emulator/cli/host_options.h"
#include "emulator/cli/start_check.h"
#include "emulator/core/module_lookup.h"
#include "emulator/store/database_store.h"

#include <iostream>

namespace ventarw::cli {

int run_slot(const Options& o) {
  Clock clock;
  if (!o.now.empty()) clock.fix(parse_now(o.now));
  map_drives(o.drives);
  ModuleSet modules(module_folders(o.module_dirs));

  const std::unique_ptr<DatabaseStore> store = open_database_store(o.db);
  AnsweredSlot run;
  if (!o.answers.empty()) run.answers = answers_from_json(read_json_file(o.answers), o.answers);
  run.user = caller(o, *store);
  run.argline = o.argline;
  run.trace = o.trace;
  run.answers_path = o.answers;

  const std::unique_ptr<HostLock> lock = board_lock(o);
  run.lock = lock.get();
  run.drive_roots = drive_folders(o);

  const std::string plugin = o.plugin.empty() ? default_module().string() : o.plugin;
  StartCheck start;
  start.argline = o.argline;
  start.module = plugin;
  start.module_folders = module_folders(o.module_dirs);
  start.code_page = board_code_page(store->load_settings());
  check_at_start(start, std::cerr);
  return run_answered_slot(*store, clock, modules, modules.load(plugin), run);
}

}  // namespace ventarw::cli
