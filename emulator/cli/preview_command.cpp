// `ventarw preview DIALOG`: the module builds the dialog for a user, as in a
// run, and the dialog is shown as the web front end shows it: its layout
// problems listed, and with --png a picture taken by a headless browser.
#include "emulator/check/check.h"
#include "emulator/cli/answered_slot.h"
#include "emulator/cli/board_lock.h"
#include "emulator/cli/cli_error.h"
#include "emulator/cli/commands.h"
#include "emulator/cli/host_options.h"
#include "emulator/cli/start_check.h"
#include "emulator/core/host.h"
#include "emulator/core/module_lookup.h"
#include "emulator/core/module_set.h"
#include "emulator/core/shown_text.h"
#include "emulator/core/slot_runner.h"
#include "emulator/store/database_store.h"
#include "emulator/web/preview.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>

extern char** environ;

namespace ventarw::cli {

namespace {

// Browsers looked for on PATH when the BROWSER setting is empty, in order.
constexpr const char* kBrowsers[] = {"chromium", "chromium-browser", "google-chrome"};

std::string find_browser(const Settings& settings, const Options& o) {
  if (!settings.browser.empty()) return settings.browser;
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  for (const char* name : kBrowsers) {
    for (std::size_t start = 0; start <= folders.size();) {
      const std::size_t end = std::min(folders.find(':', start), folders.size());
      const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
      start = end + 1;
    }
  }
  throw CliError("no headless browser: install chromium, or set BROWSER with `ventarw settings import FILE" +
                 db_argument(o) + "`");
}

// The dialog the module builds for the caller, taken before the slot closes.
Dialog build_dialog(const Options& o, Store& store, const CodePage& page) {
  Clock clock;
  if (!o.now.empty()) clock.fix(parse_now(o.now));
  ModuleSet modules;
  const Module& module = modules.load(o.plugin.empty() ? default_module().string() : o.plugin);
  Host host(store, clock);
  host.set_message_sink([page](const ShownMessage& message) { show_message_box(message, page); });
  const std::unique_ptr<HostLock> lock = board_lock(o);  // a module's PLUGPROCESS may write as well as read
  host.set_lock(lock.get());
  SlotRunner runner(host, modules);
  Slot& slot = runner.open(caller(o, store), o.dialog_script + ",");
  const ModuleRun run = runner.start(slot, module);
  Dialog dialog = slot.dialog;
  runner.close(slot);
  if (!run.dialog_shown)
    throw CliError(o.dialog_script + " builds no dialog (the module answered " + std::to_string(run.process) +
                   "; `ventarw check` tells why)");
  return dialog;
}

void take_picture(const std::string& browser, const web::WindowSize& size, const std::filesystem::path& page,
                  const std::string& png) {
  const std::filesystem::path profile = page.parent_path() / "profile";
  std::vector<std::string> args{browser,
                                "--headless",
                                "--disable-gpu",
                                "--no-first-run",
                                "--disable-background-networking",
                                "--disable-component-update",
                                "--disable-sync",
                                "--hide-scrollbars",
                                "--user-data-dir=" + profile.string(),
                                "--window-size=" + std::to_string(size.width) + "," + std::to_string(size.height),
                                "--screenshot=" + std::filesystem::absolute(png).string(),
                                "file://" + page.string()};
  // The browser refuses to start as root without its sandbox turned off.
  if (geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  std::filesystem::remove(png);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) throw CliError("cannot start " + browser);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!std::filesystem::exists(png)) throw CliError(browser + " wrote no picture to " + png);
}

}  // namespace

int preview_dialog(const Options& o) {
  map_drives(o.drives);
  require_database(o, "users import FILE");
  const std::unique_ptr<DatabaseStore> opened = open_database_store(o.db, StoreOpen::Existing);
  DatabaseStore& store = *opened;
  const CodePage code_page = board_code_page(store.load_settings());
  StartCheck start;
  start.dialog_script = o.dialog_script;
  start.module = o.plugin.empty() ? default_module().string() : o.plugin;
  start.module_folders = module_folders(o.module_dirs);
  start.code_page = code_page;
  check_at_start(start, std::cerr);
  const Dialog dialog = build_dialog(o, store, code_page);
  // The line of each item, found by replaying the script over the builder's
  // rows; a module that builds something else gets no lines.
  std::vector<unsigned> lines = check::dialog_item_lines(o.dialog_script);
  if (lines.size() != dialog.items().size()) lines.clear();
  const std::vector<web::LayoutProblem> problems = web::layout_problems(dialog, code_page, lines);
  const std::string path = check::shown_path(o.dialog_script);
  for (const web::LayoutProblem& p : problems) {
    const unsigned line = p.item < lines.size() ? lines[p.item] : 0;
    std::cout << escaped(check::located(o.dialog_script, path, line, "warning: " + p.message)) << '\n';
  }
  // Silence would not tell a clean dialog from a preview that did nothing.
  if (problems.empty())
    std::cerr << "ventarw: " << escaped(o.dialog_script)
              << ": no layout problems: no item overlaps another or reaches past the dialog\n";
  if (!o.png.empty()) {
    char pattern[] = "/tmp/ventarw-preview-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw CliError("cannot make a scratch folder for the picture");
    const std::filesystem::path folder = pattern;
    const std::filesystem::path page = folder / "dialog.html";
    std::ofstream(page, std::ios::binary) << web::preview_page(dialog, problems, code_page);
    try {
      take_picture(find_browser(store.load_settings(), o), web::preview_window(dialog), page, o.png);
    } catch (...) {
      std::filesystem::remove_all(folder);
      throw;
    }
    std::filesystem::remove_all(folder);
  }
  return 0;
}

}  // namespace ventarw::cli
