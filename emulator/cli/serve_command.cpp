// `ventarw serve [--listen ADDR:PORT] [--open] ARGLINE`: the same host set-up
// as `run` (database, module, drives, module folders, clock), then the web
// front end until Ctrl-C. Passwords are checked against the store's hashes.
#include "emulator/cli/serve_command.h"

#include "emulator/cli/board_lock.h"
#include "emulator/cli/cli_error.h"
#include "emulator/cli/common_options.h"
#include "emulator/cli/host_options.h"
#include "emulator/cli/start_check.h"
#include "emulator/core/change_journal.h"
#include "emulator/core/module_lookup.h"
#include "emulator/core/shown_text.h"
#include "emulator/store/database_store.h"
#include "emulator/terminal/serve_lines.h"
#include "emulator/web/activated_sockets.h"
#include "emulator/web/client_address.h"
#include "emulator/web/serve.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ventarw::cli {

namespace {

// Bounds of --max-sessions and --idle: each caller holds a connection, and
// an idle time is added to the clock, which a larger one would overflow.
constexpr std::uint64_t kMostSessions = 100000;
constexpr std::uint64_t kLongestIdle = 7 * 24 * 60;  // a week
constexpr std::uint64_t kLongestSignIn = 600;        // seconds a terminal caller may take to sign in

// Allocator pools the server's threads share. glibc gives each thread a pool
// of its own up to eight per core, and every pool keeps what its thread
// freed; the handler threads spend their time waiting for the host thread,
// so some forty pools would mostly sit idle. With two, a slot opened beside
// 10,000 others took twice as long; eight cost nothing measurable.
constexpr int kAllocatorArenas = 8;

// Free memory a pool keeps at its top rather than give it back to the system,
// and the size from which a block is mapped on its own. With glibc's
// defaults (128 KiB, and a mapping threshold that moves) the text buffers of
// every questionnaire went back as it ended: an madvise on the host thread,
// and with it a flush of the address caches of every core the server's
// threads ran on, some 5% of the host thread's time at 64 callers. Eight
// pools keep at most 8 MiB so.
constexpr int kKeptAtPoolTop = 1 << 20;
constexpr int kMappedFrom = 512 << 10;

// Set before the server starts a thread: a thread takes its pool at its first
// allocation. glibc's own MALLOC_ARENA_MAX, MALLOC_TRIM_THRESHOLD_ and
// MALLOC_MMAP_THRESHOLD_, when set, are left to decide.
void share_allocator_arenas() {
#if defined(__GLIBC__)
  if (std::getenv("MALLOC_ARENA_MAX") == nullptr) mallopt(M_ARENA_MAX, kAllocatorArenas);
  if (std::getenv("MALLOC_TRIM_THRESHOLD_") == nullptr) mallopt(M_TRIM_THRESHOLD, kKeptAtPoolTop);
  if (std::getenv("MALLOC_MMAP_THRESHOLD_") == nullptr) mallopt(M_MMAP_THRESHOLD, kMappedFrom);
#endif
}

std::string listen_address(const std::string& text) {
  if (web::parse_listen_address(text)) return "";
  return excerpt(text) + " is not ADDR:PORT (IPv6 as [ADDR]:PORT) or a PORT alone";
}

bool any_password(const DatabaseStore& store) {
  for (const std::uint32_t id : store.user_ids())
    if (store.password_hash(id)) return true;
  return false;
}

// The parser has checked each value's form; what is left are options that do
// not go together, which make the command line wrong as well.
web::ServeOptions serve_options(const Options& o, const web::ActivatedSockets& activated) {
  web::ServeOptions s;
  s.listen = *web::parse_listen_address(o.listen);
  if (const auto web = activated.named("web")) {
    s.listen = web->at;
    s.listen_fd = web->fd;
  }
  s.open = o.open;
  if (o.user && !o.open) throw UsageError("--user goes with --open; signed-in callers are served as themselves");
  if (o.open && !web::is_loopback(s.listen.host))
    throw UsageError("--open serves without sign-in, so only on a loopback address (127.0.0.1, ::1, localhost), not " +
                     s.listen.host);
  s.user = o.user;
  s.plugin = o.plugin.empty() ? default_module().string() : o.plugin;
  s.module_dirs = module_folders(o.module_dirs);
  if (!o.now.empty()) s.now = parse_iso_date_time(o.now);
  s.idle_timeout = o.idle_seconds > 0 ? std::chrono::seconds(o.idle_seconds) : std::chrono::minutes(o.idle_minutes);
  s.max_sessions = o.max_sessions;
  for (const std::string& proxy : o.trusted_proxies)
    if (!web::parse_ip(proxy)) throw UsageError("--trusted-proxy: \"" + proxy + "\" is not an IP address");
  s.trusted_proxies = o.trusted_proxies;
  s.argline = o.argline;
  s.log = &std::cerr;
  s.log_file = o.log_file;
  if (!o.metrics.empty()) s.metrics = web::parse_listen_address(o.metrics);
  if (o.metrics_public && !s.metrics) throw UsageError("--metrics-public goes with --metrics");
  if (s.metrics && !o.metrics_public && !web::is_loopback(s.metrics->host))
    throw UsageError("--metrics listens only on a loopback address unless --metrics-public is given, not on " +
                     s.metrics->host);
  // A file is read by people and tools alike; the journal is recognised by the stream itself.
  s.log_format = !o.log_format.empty() ? *web::parse_log_format(o.log_format)
                 : o.log_file.empty()  ? web::standard_error_log_format()
                                       : web::LogFormat::Plain;
  return s;
}

// The terminal lines asked for. The SSH host key is kept with the board: in
// the file --ssh-host-key names, or beside an SQLite database. A database
// server has no folder of its own, and each node's current folder would give
// callers another key, so there the file must be named.
terminal::LineOptions line_options(const Options& o, const web::ActivatedSockets& activated) {
  terminal::LineOptions lines;
  if (!o.ssh.empty()) lines.ssh = web::parse_listen_address(o.ssh);
  if (!o.telnet.empty()) lines.telnet = web::parse_listen_address(o.telnet);
  // A socket the service manager passed turns its line on, at its own address.
  if (const auto ssh = activated.named("ssh")) {
    lines.ssh = ssh->at;
    lines.ssh_fd = ssh->fd;
  }
  if (const auto telnet = activated.named("telnet")) {
    lines.telnet = telnet->at;
    lines.telnet_fd = telnet->fd;
  }
  if ((lines.ssh || lines.telnet) && o.open)
    throw UsageError("--open serves the web alone; a terminal line always asks for a sign-in");
  if (o.telnet_insecure && !lines.telnet) throw UsageError("--telnet-insecure goes with --telnet");
  if (lines.telnet && !o.telnet_insecure && !web::is_loopback(lines.telnet->host))
    throw UsageError(
        "telnet sends passwords in the clear, so it listens only on a loopback address unless "
        "--telnet-insecure is given, not on " +
        lines.telnet->host);
  if (o.no_web && !lines.ssh && !lines.telnet)
    throw UsageError("--no-web leaves nothing to serve: add --ssh or --telnet");
  if (!o.ssh_host_key.empty() && !lines.ssh) throw UsageError("--ssh-host-key goes with --ssh");
  if (lines.ssh && o.ssh_host_key.empty() && is_server_database(o.db))
    throw UsageError(
        "with the records on a database server, every node must show callers the same SSH host key: give "
        "--ssh-host-key FILE, a file on the shared drive or copied to each node (made there when missing)");
  const std::filesystem::path db = o.db;
  lines.key_folder = !o.ssh_host_key.empty()                          ? std::filesystem::path(o.ssh_host_key)
                     : o.db == ":memory:" || db.parent_path().empty() ? std::filesystem::path(".")
                                                                      : db.parent_path();
  lines.sign_in_deadline = std::chrono::seconds(o.sign_in_seconds);
  return lines;
}

}  // namespace

void define_serve(CLI::App& app, Options& o) {
  app.add_option("--listen", o.listen, "ADDR:PORT to serve on, or PORT alone on 127.0.0.1 (port 0: any free port)")
      ->default_str(o.listen)
      ->check(CLI::Validator(listen_address, "", "address"));
  app.add_flag("--open", o.open, "no sign-in: every slot serves --user (loopback addresses only)");
  add_user_option(app, o, "with --open: the caller of every slot (default: the lowest user id)");
  add_plugin_option(app, o, "module file each slot starts");
  add_now_option(app, o);
  add_drive_option(app, o);
  add_module_dir_option(app, o);
  check_whole_number(*app.add_option("--max-sessions", o.max_sessions, "callers served at once; more are turned away")
                          ->default_str(std::to_string(o.max_sessions)),
                     1, kMostSessions, "a number of callers");
  check_whole_number(
      *app.add_option("--idle", o.idle_minutes, "minutes after which an idle caller's dialog closes with Cancel")
           ->default_str(std::to_string(o.idle_minutes)),
      1, kLongestIdle, "a number of minutes");
  // Not shown in the help: lets the tests see an idle line end in seconds.
  check_whole_number(*app.add_option("--idle-seconds", o.idle_seconds)->group(""), 1, kLongestIdle * 60,
                     "a number of seconds");
  app.add_option("--trusted-proxy", o.trusted_proxies,
                 "ADDR of a proxy in front whose X-Forwarded-For names the caller (repeatable)")
      ->allow_extra_args(false);
  app.add_option("--ssh", o.ssh,
                 "ADDR:PORT (or PORT on 127.0.0.1) for callers over SSH, signed in with their passwords")
      ->check(CLI::Validator(listen_address, "", "address"));
  app.add_option("--telnet", o.telnet,
                 "ADDR:PORT (or PORT on 127.0.0.1) for callers over telnet (loopback only, unless --telnet-insecure)")
      ->check(CLI::Validator(listen_address, "", "address"));
  app.add_option("--ssh-host-key", o.ssh_host_key,
                 "FILE of the SSH host key, made when missing (default: beside an SQLite database; needed with a "
                 "database server, one file for every node)")
      ->type_name("FILE");
  app.add_flag("--telnet-insecure", o.telnet_insecure,
               "let --telnet listen beyond loopback, though telnet carries passwords in the clear");
  app.add_flag("--no-web", o.no_web, "no web listener: callers come on the terminal lines alone");
  check_whole_number(*app.add_option("--sign-in-time", o.sign_in_seconds,
                                     "seconds a terminal caller has to sign in before the line closes")
                          ->default_str(std::to_string(o.sign_in_seconds)),
                     1, kLongestSignIn, "a number of seconds");
  app.add_option("--metrics", o.metrics,
                 "ADDR:PORT (or PORT on 127.0.0.1) serving GET /metrics for a metrics collector (loopback only, "
                 "unless --metrics-public)")
      ->check(CLI::Validator(listen_address, "", "address"));
  app.add_flag("--metrics-public", o.metrics_public, "let --metrics listen beyond loopback");
  app.add_option("--log", o.log_file, "FILE the log is appended to instead of standard error (reopened on SIGHUP)")
      ->type_name("FILE");
  app.add_option("--log-format", o.log_format,
                 "plain, journal (a syslog level before each line) or json (one object a line); default: journal "
                 "when standard error is the journal, plain otherwise")
      ->check(CLI::IsMember({"plain", "journal", "json"}))
      ->type_name("FORM");
  app.add_flag("--force", o.force, "serve scripts in which `ventarw check` finds errors (they are logged)");
  app.add_option("ARGLINE", o.argline, "each slot's argument line: dialog-script,result-script")->required();
}

int serve_questionnaire(const Options& o) {
  share_allocator_arenas();
  // Before the store, which is told of its commits until it closes.
  web::ServeCounters counters;
  web::ActivatedSockets activated;
  try {
    activated = web::ActivatedSockets::take();
  } catch (const web::ServeError& e) {
    throw CliError(e.what());
  }
  web::ServeOptions options = serve_options(o, activated);
  const terminal::LineOptions lines = line_options(o, activated);
  map_drives(o.drives);
  const std::unique_ptr<DatabaseStore> opened = open_database_store(o.db);
  DatabaseStore& store = *opened;
  const std::unique_ptr<HostLock> lock = board_lock(o);
  options.lock = lock.get();
  ChangeJournal journal(drive_folders(o));
  // Only the benchmarks turn it off, to measure what durable OKs cost.
  if (const char* off = std::getenv("VENTARW_BENCHMARK_WITHOUT_JOURNAL"); off != nullptr && off[0] == '1')
    journal.set_enabled(false);
  options.journal = &journal;
  options.claims = &store;
  options.counters = &counters;
  store.time_commits([&counters](std::chrono::steady_clock::duration took) { counters.commit_time.observe(took); });
  // Callers meet what the scripts do: an error found in them stops the start.
  StartCheck start;
  start.argline = o.argline;
  start.module = options.plugin;
  start.module_folders = options.module_dirs;
  start.code_page = board_code_page(store.load_settings());
  start.refuse = true;
  start.force = o.force;
  check_at_start(start, std::cerr);
  if (options.open && !options.user && !store.lowest_user_id()) throw no_users(o);
  if (!options.open && !any_password(store))
    std::cerr << "ventarw: warning: no user in " << shown_database(o.db)
              << " has a password, so nobody can sign in: set one with `ventarw users passwd --id N" << db_argument(o)
              << "`\n";
  try {
    web::PasswordLookup passwords = [&store](std::uint32_t id) { return store.password_hash(id); };
    if (!lines.ssh && !lines.telnet) return web::run_serve(options, store, std::move(passwords));
    return terminal::run_serve_lines(options, !o.no_web, lines, store, std::move(passwords));
  } catch (const web::ServeError& e) {
    throw CliError(e.what());
  }
}

}  // namespace ventarw::cli
