// VENTARW.EXE's run: the users and settings files go into a store in memory,
// then one slot runs as ventarw runs it: the module and its chain, dialogs
// filled from the answers file, message boxes reported on standard error.
// Its drives are the system's, so its host lock is one for the machine's
// user: VENTARW.LCK in the temporary folder, which every VENTARW.EXE takes.
#include "emulator/cli/answered_slot.h"
#include "emulator/cli/cli_error.h"
#include "emulator/cli/host_setup.h"
#include "emulator/cli/json_file.h"
#include "emulator/cli/settings_json.h"
#include "emulator/cli/user_json.h"
#include "emulator/core/memory_store.h"
#include "emulator/core/module_lookup.h"
#include "emulator/windows/run_options.h"

#include <algorithm>
#include <filesystem>

namespace ventarw::win {

namespace {

using cli::CliError;

// Settings first: the users' texts are encoded into their code page.
void fill_store(const RunOptions& o, MemoryStore& store) {
  if (!o.settings.empty())
    store.save_settings(cli::settings_from_json(cli::read_json_file(o.settings), o.settings, store.load_settings()));
  if (!o.users.empty()) {
    const CodePage page = board_code_page(store.load_settings());
    for (const UserRecord& record : cli::users_from_json(cli::read_json_file(o.users), o.users, page))
      store.save_user(record);
  }
}

std::uint32_t caller(const RunOptions& o, const MemoryStore& store) {
  if (const std::optional<std::uint32_t> id = store.default_caller(o.user)) return *id;
  if (o.user) throw CliError("no user " + std::to_string(*o.user) + " in the users file");
  throw CliError("no users: give a users file with --users FILE");
}

}  // namespace

int run_slot(const RunOptions& o) {
  Clock clock;
  if (!o.now.empty()) clock.fix(cli::parse_now(o.now));
  ModuleSet modules(cli::module_folders(o.module_dirs));

  MemoryStore store;
  fill_store(o, store);
  cli::AnsweredSlot run;
  if (!o.answers.empty()) run.answers = cli::answers_from_json(cli::read_json_file(o.answers), o.answers);
  run.user = caller(o, store);
  run.argline = o.argline;
  run.trace = o.trace;
  run.answers_path = o.answers;
  FolderLock lock({std::filesystem::temp_directory_path().string()});
  run.lock = &lock;

  const std::string plugin = o.plugin.empty() ? default_module().string() : o.plugin;
  return cli::run_answered_slot(store, clock, modules, modules.load(plugin), run);
}

}  // namespace ventarw::win
