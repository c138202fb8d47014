// The terminal lines of `ventarw serve`: a listener for SSH and one for
// telnet, each kind's connections driven by one event loop, within caps on
// connections in all and per address, a share of them for connections still
// signing in (the oldest giving way), a deadline for the sign-in and a byte
// budget per second. Callers share the web's sessions, sign-ins and host.
#pragma once

#include "emulator/web/listen_address.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ventarw::web {
class WebApp;
}

namespace ventarw::terminal {

struct CourseContext;
class HandOver;
class LineLoop;
class SshHostKeys;

struct LineOptions {
  std::optional<web::ListenAddress> ssh;
  std::optional<web::ListenAddress> telnet;
  int ssh_fd = -1;  // sockets listening already (socket activation): taken in place of binding
  int telnet_fd = -1;
  bool telnet_insecure = false;            // telnet on an address other than loopback
  std::filesystem::path key_folder = ".";  // where the SSH host key is kept
  std::chrono::seconds sign_in_deadline{60};
  // Terminal lines in all; the server takes fewer when the descriptors
  // left after a reserve for the host and the web would not hold them.
  std::size_t max_connections = 10000;
  std::size_t max_per_address = 8;      // from one address
  std::size_t max_signing_in = 64;      // of those, still signing in
  std::size_t bytes_per_second = 4096;  // what one connection may send
  std::size_t byte_burst = 16384;
};

class TerminalServer {
 public:
  // Checks the options (telnet elsewhere than loopback needs the insecure
  // flag) and reads or makes the SSH host key; throws web::ServeError.
  TerminalServer(web::WebApp& app, std::chrono::seconds idle, LineOptions options);
  // Stops, then waits for every line to end.
  ~TerminalServer();
  TerminalServer(const TerminalServer&) = delete;
  TerminalServer& operator=(const TerminalServer&) = delete;

  // Listens on the addresses given; the ports bound (the ones chosen for 0).
  struct Ports {
    std::uint16_t ssh = 0;
    std::uint16_t telnet = 0;
  };
  Ports bind();
  // Accepts on the loops' threads until stop().
  void start();
  // The lines the server takes at once: the option, within the descriptors.
  std::size_t line_cap() const { return options_.max_connections; }
  void stop();
  const std::string& host_key_fingerprint() const { return fingerprint_; }

 private:
  enum class Kind { Ssh, Telnet };
  struct Listener {
    Kind kind;
    web::ListenAddress at;
    int fd = -1;
  };
  struct Connection {
    Kind kind = Kind::Ssh;
    std::string address;
    int fd = -1;
    // While signing in (under the mutex): a second descriptor of the socket,
    // which the connection's own course never closes, so that giving way
    // shuts down this socket and never one that took its number since.
    int guard = -1;
    bool signing_in = true;  // under the mutex
    bool gave_way = false;   // under the mutex: its place is free already
    bool done = false;       // under the mutex: its course is over
  };

  void accept_on(Listener& listener, LineLoop& loop);
  // Takes a place for a new connection, the oldest still signing in giving
  // way when their share or the places are taken; false when none can.
  bool admit(Connection& connection);
  // The caller signed in: their place is no longer one that gives way.
  // False when it gave way meanwhile.
  bool signed_in(Connection& connection);
  void release(Connection& connection);
  // Under the mutex: which connection still signing in gives way, from
  // `address` alone or from any; null when none is.
  Connection* giving_way(const std::string* address);
  void give_way(Connection& connection);
  void count_out(Connection& connection);
  // Under the mutex: connections whose course is over are forgotten.
  void reap();

  web::WebApp& app_;
  std::chrono::seconds idle_;
  LineOptions options_;
  std::unique_ptr<SshHostKeys> keys_;
  std::string fingerprint_;
  std::vector<std::unique_ptr<Listener>> listeners_;
  std::atomic<bool> stopping_{false};
  std::unique_ptr<HandOver> hand_over_;
  std::unique_ptr<CourseContext> context_;
  std::unique_ptr<LineLoop> loops_[2];  // SSH's, telnet's

  std::mutex mutex_;
  std::size_t open_ = 0;
  std::size_t signing_in_ = 0;
  std::map<std::string, std::size_t> per_address_;
  std::vector<std::unique_ptr<Connection>> connections_;
};

}  // namespace ventarw::terminal
