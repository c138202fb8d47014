// `ventarw serve [--listen ADDR:PORT] [--open] ARGLINE`: the same host set-up
// as `run` (database, module, drives, module folders, clock), then the web
// front end until Ctrl-C. Passwords are checked against the store's hashes.
#include "emulator/cli/serve_command.h"

#include "emulator/cli/board_lock.h"
#include "emulator/cli/cli_error.h"
#include "emulator/cli/common_options.h"
#include "emulator/cli/host_options.h"
#include "emulator/core/module_lookup.h"
#include "emulator/store/sqlite_store.h"
#include "emulator/web/client_address.h"
#include "emulator/web/serve.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace ventarw::cli {

namespace {

constexpr const char* kDefaultModule = "brenvik.so";

bool any_password(const SqliteStore& store) {
  for (const std::uint32_t id : store.user_ids())
    if (store.password_hash(id)) return true;
  return false;
}

web::ServeOptions serve_options(const Options& o) {
  web::ServeOptions s;
  const std::optional<web::ListenAddress> listen = web::parse_listen_address(o.listen);
  if (!listen) throw CliError("--listen: \"" + o.listen + "\" is not ADDR:PORT (IPv6 as [ADDR]:PORT)");
  s.listen = *listen;
  s.open = o.open;
  if (o.user && !o.open) throw CliError("--user goes with --open; signed-in callers are served as themselves");
  s.user = o.user;
  s.plugin = o.plugin.empty() ? (program_folder() / kDefaultModule).string() : o.plugin;
  s.module_dirs = module_folders(o.module_dirs);
  if (!o.now.empty()) {
    s.now = parse_iso_date_time(o.now);
    if (!s.now) throw CliError("--now: \"" + o.now + "\" is not a local time YYYY-MM-DDTHH:MM:SS");
  }
  if (o.idle_minutes == 0) throw CliError("--idle: a session needs at least a minute");
  s.idle_timeout = std::chrono::minutes(o.idle_minutes);
  if (o.max_sessions == 0) throw CliError("--max-sessions: at least one caller must fit");
  s.max_sessions = o.max_sessions;
  for (const std::string& proxy : o.trusted_proxies)
    if (!web::parse_ip(proxy)) throw CliError("--trusted-proxy: \"" + proxy + "\" is not an IP address");
  s.trusted_proxies = o.trusted_proxies;
  s.argline = o.argline;
  s.log = &std::cerr;
  return s;
}

}  // namespace

void define_serve(CLI::App& app, Options& o) {
  app.add_option("--listen", o.listen, "ADDR:PORT to serve on (port 0: any free port)")->default_str(o.listen);
  app.add_flag("--open", o.open, "no sign-in: every slot serves --user (loopback addresses only)");
  app.add_option("--user", o.user, "with --open: the caller of every slot (default: the lowest user id)");
  add_plugin_option(app, o, "module file each slot starts");
  add_now_option(app, o);
  add_drive_option(app, o);
  add_module_dir_option(app, o);
  app.add_option("--max-sessions", o.max_sessions, "callers served at once; more are turned away")
      ->default_str(std::to_string(o.max_sessions));
  app.add_option("--idle", o.idle_minutes, "minutes after which an idle caller's dialog closes with Cancel")
      ->default_str(std::to_string(o.idle_minutes));
  app.add_option("--trusted-proxy", o.trusted_proxies,
                 "ADDR of a proxy in front whose X-Forwarded-For names the caller (repeatable)")
      ->allow_extra_args(false);
  app.add_option("ARGLINE", o.argline, "each slot's argument line: dialog-script,result-script")->required();
}

int serve_questionnaire(const Options& o) {
  web::ServeOptions options = serve_options(o);
  map_drives(o.drives);
  SqliteStore store(o.db);
  HostLock lock(board_folders(o));
  options.lock = &lock;
  if (!options.open && !any_password(store))
    std::cerr << "ventarw: warning: no user in " << o.db
              << " has a password, so nobody can sign in: set one with `ventarw users passwd --id N`\n";
  try {
    return web::run_serve(options, store, [&store](std::uint32_t id) { return store.password_hash(id); });
  } catch (const web::ServeError& e) {
    throw CliError(e.what());
  }
}

}  // namespace ventarw::cli
