// VENTARW.EXE's run: the users and settings files go into a store in memory,
// then one slot runs as ventarw runs it: the module and its chain, dialogs
// filled from the answers file, message boxes reported on standard error.
#include "emulator/cli/answers_json.h"
#include "emulator/cli/cli_error.h"
#include "emulator/cli/json_file.h"
#include "emulator/cli/settings_json.h"
#include "emulator/cli/user_json.h"
#include "emulator/core/host.h"
#include "emulator/core/memory_store.h"
#include "emulator/core/module_lookup.h"
#include "emulator/core/module_set.h"
#include "emulator/core/slot_runner.h"
#include "tests/windows/ventarw/run_options.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

namespace ventarw::win {

namespace {

using cli::CliError;

// Runs one slot from files: run_slot fixes the clock if asked, fills a MemoryStore, reads the
// dialog answers, picks the caller, then loads the module and lets SlotRunner drive it. The
// options are checked on the way by small helpers that throw CliError, which run_slot does not
// catch. During the run the fill callback links the runner's dialogs to the answers by number and
// remembers the last number, from which the closing warning is made.
constexpr const char* kDefaultModule = "BRENVIK.DLL";

DateTime parse_now(const std::string& text) {
  const std::optional<DateTime> now = parse_iso_date_time(text);
  if (!now) throw CliError("--now: \"" + text + "\" is not a local time YYYY-MM-DDTHH:MM:SS");
  return *now;
}

std::vector<std::filesystem::path> module_folders(const std::vector<std::string>& dirs) {
  std::vector<std::filesystem::path> folders;
  for (const std::string& dir : dirs) {
    if (!std::filesystem::is_directory(dir)) throw CliError("--module-dir: " + dir + " is not a folder");
    folders.emplace_back(dir);
  }
  return folders;
}

// Must run before caller, which looks for the user in this store. The store's present settings go
// to the settings parser along with the JSON.
void fill_store(const RunOptions& o, MemoryStore& store) {
  if (!o.users.empty())
    for (const UserRecord& record : cli::users_from_json(cli::read_json_file(o.users), o.users)) store.save_user(record);
  if (!o.settings.empty())
    store.save_settings(cli::settings_from_json(cli::read_json_file(o.settings), o.settings, store.load_settings()));
}

// An id given by option must exist in the store. Without one the smallest id wins, not the first
// in the file: ids 7, 3, 12 give 3.
std::uint32_t caller(const RunOptions& o, const MemoryStore& store) {
  const std::vector<std::uint32_t> ids = store.user_ids();
  if (o.user) {
    if (!store.find_user(*o.user)) throw CliError("no user " + std::to_string(*o.user) + " in the users file");
    return *o.user;
  }
  if (ids.empty()) throw CliError("no users: give a users file with --users FILE");
  // min_element is dereferenced at once, so the check for an empty list has to come first.
  return *std::min_element(ids.begin(), ids.end());
}

// The returned pointer does not own its stream: a file belongs to the caller's unique_ptr, and
// standard error to the program. Null means no trace.
std::ostream* open_trace(const std::string& target, std::unique_ptr<std::ofstream>& file) {
  if (target.empty()) return nullptr;
  if (target == "-") return &std::cerr;
  // Binary mode keeps the Windows runtime from turning each line feed into a carriage return and
  // line feed; an existing file is emptied.
  file = std::make_unique<std::ofstream>(target, std::ios::binary | std::ios::trunc);
  if (!*file) throw CliError("--trace: " + target + " cannot be written");
  return file.get();
}

}  // namespace

int run_slot(const RunOptions& o) {
  Clock clock;
  if (!o.now.empty()) clock.fix(parse_now(o.now));
  ModuleSet modules(module_folders(o.module_dirs));

  MemoryStore store;
  fill_store(o, store);
  std::vector<cli::DialogAnswers> answers;
  if (!o.answers.empty()) answers = cli::answers_from_json(cli::read_json_file(o.answers), o.answers);
  // Done before the module is loaded, so a wrong user id is reported without any module code
  // having run.
  const std::uint32_t user = caller(o, store);

  const std::string plugin = o.plugin.empty() ? (program_folder() / kDefaultModule).string() : o.plugin;
  const Module& module = modules.load(plugin);

  Host host(store, clock);
  std::unique_ptr<std::ofstream> trace_file;
  host.set_trace(open_trace(o.trace, trace_file));
  host.set_message_sink([](const ShownMessage& message) {
    std::cerr << "ventarw: message box \"" << message.caption << "\": " << message.text << '\n';
  });

  unsigned shown = 0;
  // Dialog numbers start at 1, so dialog 1 takes answers[0]. With two answers, a third dialog
  // changes nothing and closes with kEndOk.
  const DialogFiller fill = [&](Slot&, Dialog& dialog, unsigned number) -> std::uint16_t {
    shown = number;
    if (number > answers.size()) return kEndOk;
    return cli::fill_dialog(dialog, answers[number - 1], number, o.answers);
  };
  SlotRunner runner(host, modules);
  runner.run(user, o.argline, module, fill);
  // Leftover answers only warn and leave the result at 0: three answers with one dialog shown
  // print "3 dialogs, 1 shown".
  if (answers.size() > shown)
    std::cerr << "ventarw: warning: " << o.answers << " holds answers for " << answers.size() << " dialogs, "
              << shown << " shown\n";
  return 0;
}

}  // namespace ventarw::win
