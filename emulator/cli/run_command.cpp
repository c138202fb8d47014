// `ventarw run`: one slot from start to end. Everything the run needs is
// checked first (database, answers, user, drives, module), so that a wrong
// command line fails before the module writes anything.
#include "emulator/cli/answers_json.h"
#include "emulator/cli/cli_error.h"
#include "emulator/cli/commands.h"
#include "emulator/cli/host_options.h"
#include "emulator/core/host.h"
#include "emulator/core/module_lookup.h"
#include "emulator/core/module_set.h"
#include "emulator/core/slot_runner.h"
#include "emulator/store/sqlite_store.h"
#include "platform/dos_path.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

namespace ventarw::cli {

namespace {

// The module a run starts unless --plugin names another.
constexpr const char* kDefaultModule = "brenvik.so";



// The trace goes to standard error for "-", so that standard output stays
// free for scripts.
std::ostream* open_trace(const std::string& target, std::unique_ptr<std::ofstream>& file) {
  if (target.empty()) return nullptr;
  if (target == "-") return &std::cerr;
  file = std::make_unique<std::ofstream>(target, std::ios::binary | std::ios::trunc);
  if (!*file) throw CliError("--trace: " + target + " cannot be written");
  return file.get();
}

}  // namespace

int run_slot(const Options& o) {
  Clock clock;
  if (!o.now.empty()) clock.fix(parse_now(o.now));
  map_drives(o.drives);
  ModuleSet modules(module_folders(o.module_dirs));

  SqliteStore store(o.db);
  std::vector<DialogAnswers> answers;
  if (!o.answers.empty()) answers = answers_from_json(read_json_file(o.answers), o.answers);
  const std::uint32_t user = caller(o, store);

  const std::string plugin = o.plugin.empty() ? (program_folder() / kDefaultModule).string() : o.plugin;
  const Module& module = modules.load(plugin);

  Host host(store, clock);
  std::unique_ptr<std::ofstream> trace_file;
  host.set_trace(open_trace(o.trace, trace_file));
  host.set_message_sink([](const ShownMessage& message) {
    std::cerr << "ventarw: message box \"" << message.caption << "\": " << message.text << '\n';
  });

  // Dialogs beyond the answers given close with OK as built.
  unsigned shown = 0;
  const DialogFiller fill = [&](Slot&, Dialog& dialog, unsigned number) -> std::uint16_t {
    shown = number;
    if (number > answers.size()) return kEndOk;
    return fill_dialog(dialog, answers[number - 1], number, o.answers);
  };
  SlotRunner runner(host, modules);
  runner.run(user, o.argline, module, fill);
  if (answers.size() > shown)
    std::cerr << "ventarw: warning: " << o.answers << " holds answers for " << answers.size() << " dialogs, "
              << shown << " shown\n";
  return 0;
}

}  // namespace ventarw::cli
