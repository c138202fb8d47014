// The server as one object: the host thread with the host, the module and
// the callers' flow on it, the HTTP server, and the sweep that ends idle
// sessions and those whose caller signed in on another node. run_serve
// drives one; tests start one on a free loopback port.
#pragma once

#include "emulator/web/serve.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace ventarw::web {

class WebApp;

class WebServer {
 public:
  // Checks the options, loads the module and starts the host thread; throws
  // ServeError for what cannot be served.
  WebServer(const ServeOptions& options, Store& store, PasswordLookup passwords);
  // Ends every session as a caller leaving would, then the host.
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Binds the listen address; gives the port (the one chosen for port 0).
  std::uint16_t bind();
  // Serves until stop(); without bind(), only the idle sweep runs (the
  // callers are on terminal lines alone).
  void run();
  void stop();
  // Binds the metrics listener, when asked for; its port (0: none asked for).
  std::uint16_t bind_metrics();
  // The log file moved away (rotated): the next line goes to a new one at its path.
  void reopen_log();
  std::size_t session_count() const;
  // What terminal lines share: the sessions, the sign-ins, the host thread's flow.
  WebApp& app();
  // Ends the sessions idle since before `cutoff`, as the sweep does.
  void end_idle_sessions(std::chrono::steady_clock::time_point cutoff);

 private:
  struct Parts;
  void sweep();

  ServeOptions options_;
  std::unique_ptr<Parts> parts_;
  std::mutex sweep_mutex_;
  std::condition_variable sweep_wake_;
  bool stopping_ = false;
  std::thread sweeper_;
};

}  // namespace ventarw::web
