// `ventarw door [--dropfile FILE] ... ARGLINE`: one caller's slot as a door
// of a board host. The drop file is read first, so that a file the door
// cannot use is one line and exit status 2 before anything is drawn; then
// the caller's record is refreshed from it, the slot runs as `run` runs it
// with the caller's keys in place of the answers, and what changed goes
// back to the board (DOOR.SYS's time lines, MODUSER.DAT's credits).
#include "emulator/cli/answered_slot.h"
#include "emulator/cli/board_lock.h"
#include "emulator/cli/cli_error.h"
#include "emulator/cli/commands.h"
#include "emulator/cli/common_options.h"
#include "emulator/cli/host_options.h"
#include "emulator/cli/start_check.h"
#include "emulator/core/module_lookup.h"
#include "emulator/core/settings.h"
#include "emulator/core/shown_text.h"
#include "emulator/store/database_store.h"
#include "emulator/terminal/door_line.h"
#include "emulator/terminal/door_session.h"
#include "emulator/terminal/drop_file.h"
#include "emulator/terminal/drop_file_record.h"
#include "emulator/terminal/drop_file_return.h"
#include "emulator/terminal/line_texts.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <limits>

namespace ventarw::cli {

namespace {

using terminal::Charset;
using terminal::DropFile;
using SteadyClock = std::chrono::steady_clock;

// The names a drop file is looked for under in the current folder, in any
// case, when --dropfile names none. Columns: name.
constexpr const char* kDropFileNames[] = {"DOOR32.SYS", "DOOR.SYS", "CHAIN.TXT", "DORINFO1.DEF"};

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string current_drop_file() {
  std::error_code error;
  for (const char* name : kDropFileNames)
    for (const auto& entry : std::filesystem::directory_iterator(".", error))
      if (upper(entry.path().filename().string()) == name) return entry.path().filename().string();
  throw UsageError(
      "no drop file here: none of DOOR32.SYS, DOOR.SYS, CHAIN.TXT, DORINFO1.DEF in the current folder; "
      "name one with --dropfile FILE");
}

// The terminal's character sets of --charset. Columns: the option's word, the set.
struct CharsetName {
  const char* name;
  Charset charset;
};
constexpr CharsetName kCharsets[] = {
    {"cp437", Charset::Cp437},
    {"utf-8", Charset::Utf8},
};

Charset charset_named(const std::string& name) {
  for (const CharsetName& row : kCharsets)
    if (name == row.name) return row.charset;
  return Charset::Cp437;
}

// The caller's terminal: the drop file's emulation and size, never TERM
// (hosts set it to one value whatever the caller runs).
terminal::TerminalTraits terminal_of(const DropFile& drop, const Options& o) {
  terminal::TerminalTraits traits;
  traits.columns = drop.columns;
  traits.rows = drop.rows;
  const bool ansi = drop.emulation == terminal::Emulation::Ansi;
  traits.charset = ansi ? charset_named(o.charset) : Charset::Ascii;
  traits.colour = ansi;
  return traits;
}

std::uint32_t caller_of(const DropFile& drop, const Options& o, const std::string& path) {
  if (!drop.user_id) {
    if (!o.user)
      throw UsageError(std::filesystem::path(path).filename().string() +
                       " gives no user number: name the caller with --user ID");
    return *o.user;
  }
  if (o.user && *o.user != *drop.user_id)
    throw UsageError("--user " + std::to_string(*o.user) + " is not the drop file's user " +
                     std::to_string(*drop.user_id));
  return *drop.user_id;
}

// The line the host hands over: --connect, --socket, DOOR32.SYS's socket,
// else standard input and output.
std::unique_ptr<terminal::LineIo> open_line(const Options& o, const DropFile& drop,
                                            const terminal::TerminalTraits& traits) {
  if (!o.connect.empty()) {
    try {
      return terminal::socket_line(terminal::connect_back(o.connect), false, traits);
    } catch (const std::runtime_error& e) {
      throw CliError(e.what());
    }
  }
  std::optional<int> socket = o.socket;
  if (!socket && drop.comm == terminal::CommType::Telnet && drop.handle && terminal::is_open_socket(*drop.handle))
    socket = static_cast<int>(*drop.handle);
  if (socket) {
    std::unique_ptr<terminal::LineIo> line = terminal::socket_line(*socket, !o.no_telnet, traits);
    if (line == nullptr) throw CliError("the caller's line dropped while telnet's options were settled");
    return line;
  }
  return terminal::stdio_line(traits);
}

// What the last screen says. Columns: the run's exit status, the sentence
// (status 0 says whether the dialog closed with OK).
struct Ending {
  int status;
  const char* text;
};
constexpr Ending kEndings[] = {
    {0, terminal::kEndSent},
    {kExitNoDialog, terminal::kEndIncomplete},
    {kExitNothingWritten, terminal::kEndIncomplete},
};

const char* ending_of(int status, bool cancelled) {
  if (status == 0 && cancelled) return terminal::kEndClosed;
  for (const Ending& row : kEndings)
    if (row.status == status) return row.text;
  return terminal::kEndStopped;
}

// The record refreshed under the host lock, in one change of the store.
terminal::RecordRefresh refresh_caller(Store& store, HostLock* lock, const DropFile& drop, std::uint32_t id,
                                       const CodePage& board) {
  HostLock::Hold hold(lock);
  StoreChange change(store);
  terminal::RecordRefresh refresh =
      terminal::refresh_user_record(drop, id, store.find_user(id), CodePage::named("437"), board);
  store.save_user(refresh.record);
  change.commit();
  return refresh;
}

}  // namespace

void define_door(CLI::App& app, Options& o) {
  app.add_option("--dropfile", o.dropfile,
                 "the drop file the host wrote: DOOR32.SYS, DOOR.SYS, CHAIN.TXT or DORINFO#.DEF, in any case "
                 "(default: the one in the current folder)");
  add_user_option(app, o, "user id of the caller, for a drop file without one (DORINFO#.DEF)");
  app.add_option("--charset", o.charset, "the caller's character set: cp437 (default) or utf-8")
      ->check(CLI::IsMember({"cp437", "utf-8"}));
  CLI::Option* socket = app.add_option("--socket", o.socket, "the caller's line is the inherited socket FD");
  check_whole_number(*socket, 0, std::numeric_limits<int>::max(), "a descriptor");
  app.add_flag("--no-telnet", o.no_telnet, "the socket carries plain bytes: the host speaks telnet itself");
  app.add_option("--connect", o.connect, "connect to ADDR:PORT, where the host waits with the caller's bytes")
      ->excludes(socket);
  app.add_option("--moduser", o.moduser, "write the credits the dialog gave into this MODUSER.DAT");
  app.add_flag("--force", o.force, "run scripts in which `ventarw check` finds errors (they are said all the same)");
  add_plugin_option(app, o, "module file to run");
  app.add_option("--trace", o.trace, "write every host call to FILE (- for standard error)");
  add_now_option(app, o);
  add_module_dir_option(app, o);
  add_drive_option(app, o);
  app.add_option("ARGLINE", o.argline, "the slot's argument line: dialog-script,result-script")->required();
}

int run_door(const Options& o) {
  const SteadyClock::time_point started = SteadyClock::now();
  terminal::catch_hang_ups();
  Clock clock;
  if (!o.now.empty()) clock.fix(parse_now(o.now));

  const std::string path = o.dropfile.empty() ? current_drop_file() : o.dropfile;
  DropFile drop;
  try {
    drop = terminal::read_drop_file(path, terminal::DropFileOptions{clock.now().year});
  } catch (const terminal::DropFileError& e) {
    std::cerr << "ventarw: error: " << e.what() << '\n';
    return kExitUsage;
  }
  const std::uint32_t id = caller_of(drop, o, path);
  if (o.socket && !terminal::is_open_socket(*o.socket))
    throw UsageError("--socket " + std::to_string(*o.socket) + " is not an open socket of this process");

  map_drives(o.drives);
  ModuleSet modules(module_folders(o.module_dirs));
  const std::unique_ptr<DatabaseStore> store = open_database_store(o.db);
  const std::unique_ptr<HostLock> lock = board_lock(o);
  const CodePage page = board_code_page(store->load_settings());
  const terminal::RecordRefresh refresh = refresh_caller(*store, lock.get(), drop, id, page);
  for (const std::string& kept : refresh.kept) std::cerr << "ventarw: warning: " << escaped(kept) << '\n';
  const std::string plugin = o.plugin.empty() ? default_module().string() : o.plugin;
  // The scripts go before a caller: an error stops the door before anything is drawn.
  StartCheck start;
  start.argline = o.argline;
  start.module = plugin;
  start.module_folders = module_folders(o.module_dirs);
  start.code_page = page;
  start.refuse = true;
  start.force = o.force;
  check_at_start(start, std::cerr);
  const Module& module = modules.load(plugin);

  const terminal::TerminalTraits traits = terminal_of(drop, o);
  const std::unique_ptr<terminal::LineIo> line = open_line(o, drop, traits);
  std::optional<terminal::RawMode> raw;
  if (o.connect.empty() && !o.socket && line->kind() == std::string_view("standard input/output")) raw.emplace();
  terminal::DoorSession session(*line, page, started + std::chrono::seconds(drop.seconds_left));

  AnsweredSlot run;
  run.user = id;
  run.argline = o.argline;
  run.trace = o.trace;
  run.lock = lock.get();
  run.slot_number = static_cast<std::uint16_t>(drop.node.value_or(0));
  run.fill = [&session](Slot& slot, Dialog& dialog, unsigned) { return session.fill(dialog, slot.caption); };
  run.messages = [&session](const ShownMessage& message) { session.message(message); };
  // Back to the board, whatever the run came to: the time the door took,
  // and the credits.
  const auto give_back = [&] {
    const auto used = std::chrono::ceil<std::chrono::seconds>(SteadyClock::now() - started);
    if (drop.kind == terminal::DropFileKind::DoorSys) terminal::write_back_door_sys(path, used);
    if (o.moduser.empty()) return;
    const std::optional<UserRecord> after = store->find_user(id);
    if (after) terminal::write_moduser(o.moduser, terminal::credit_adjustment(refresh.record, *after));
  };
  int status = kExitHostError;
  try {
    status = run_answered_slot(*store, clock, modules, module, run);
  } catch (...) {
    session.finish(terminal::kEndStopped);
    raw.reset();
    try {
      give_back();
    } catch (const std::exception& e) {
      std::cerr << "ventarw: error: " << escaped(e.what()) << '\n';
    }
    throw;
  }
  session.finish(ending_of(status, session.cancelled()));
  raw.reset();
  give_back();
  return status;
}

}  // namespace ventarw::cli
