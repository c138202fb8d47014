// `ventarw serve`: callers answer the slot's questionnaire in a browser. The
// command line fills ServeOptions; run_serve serves until SIGINT or SIGTERM
// and then ends every session as a caller leaving would.
#pragma once

#include "emulator/core/change_journal.h"
#include "emulator/core/host_date.h"
#include "emulator/core/host_lock.h"
#include "emulator/core/session_claims.h"
#include "emulator/core/store.h"
#include "emulator/web/http/http_server.h"
#include "emulator/web/listen_address.h"
#include "emulator/web/log_format.h"
#include "emulator/web/serve_counters.h"

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace ventarw::web {

struct ServeOptions {
  ListenAddress listen{"127.0.0.1", 8080};
  int listen_fd = -1;                 // a socket listening already (socket activation): taken in place of `listen`
  bool open = false;                  // no sign-in; loopback addresses only
  std::optional<std::uint32_t> user;  // --open: the caller of every slot (default: lowest id)
  std::string plugin;                 // the module file each slot starts
  std::vector<std::filesystem::path> module_dirs;
  std::optional<DateTime> now;  // a fixed host clock
  std::string argline;
  std::chrono::seconds idle_timeout{30 * 60};  // a session idle this long ends as if signed out
  std::size_t max_sessions = 1000;
  // Proxies whose X-Forwarded-For / Forwarded names the caller's address
  // (--trusted-proxy); from any other peer those headers are ignored.
  std::vector<std::string> trusted_proxies;
  std::ostream* log = nullptr;  // one line per sign-in, session end, message box; null: none
  LogFormat log_format = LogFormat::Plain;
  std::filesystem::path log_file;    // written in place of `log` when named; reopened at reopen_log()
  HostLock* lock = nullptr;          // shared with the other hosts over the same drives or database
  ChangeJournal* journal = nullptr;  // keeps the files of an OK with its records (change_journal.h)
  // Where the nodes over one database see which node holds each caller's
  // session (host thread only); null: this node alone decides. Unused under --open.
  SessionClaims* claims = nullptr;
  http::HttpLimits http;  // what one client may hold of the HTTP server
  // The metrics listener (--metrics), off when none.
  std::optional<ListenAddress> metrics;
  ServeCounters* counters = nullptr;  // what the metrics show; null: the server's own
};

// The password hash kept for a user, if any (the store's own call).
using PasswordLookup = std::function<std::optional<std::string>(std::uint32_t)>;

// A configuration or start-up failure (address in use, --open elsewhere
// than on loopback, no module): the command line prints it as its error.
class ServeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ", metrics on URL" for the start line when the metrics listener is on `port`; empty without one.
std::string metrics_note(const ServeOptions& options, std::uint16_t port);

// Serves until SIGINT or SIGTERM; gives the exit code.
int run_serve(const ServeOptions& options, Store& store, PasswordLookup passwords);

// The signals serve takes, blocked in the calling thread and every thread
// made after it: SIGINT and SIGTERM stop, SIGHUP reopens the log.
sigset_t block_serve_signals();

// Runs `run` while a thread waits for one of `signals` (blocked in every
// thread) and then calls `stop`; SIGHUP, when in `signals`, calls `hangup`
// instead and the wait goes on. However `run` ends, by returning or by an
// exception (which is passed on), the waiting thread is ended and joined.
void run_until_signalled(const sigset_t& signals, const std::function<void()>& run, const std::function<void()>& stop,
                         const std::function<void()>& hangup = {});

}  // namespace ventarw::web
