// Listening, the caps, and one connection's course: the protocol's own
// start, the sign-in within its deadline, then the caller's session.
#include "emulator/terminal/terminal_server.h"

#include "emulator/terminal/sign_in_prompt.h"
#include "emulator/terminal/socket_io.h"
#include "emulator/terminal/ssh_host_key.h"
#include "emulator/terminal/ssh_line.h"
#include "emulator/terminal/telnet_line.h"
#include "emulator/terminal/terminal_session.h"
#include "emulator/web/client_address.h"
#include "emulator/web/serve.h"
#include "emulator/web/web_app.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ventarw::terminal {

namespace {

// How long a telnet client has to say what its terminal is.
constexpr std::chrono::milliseconds kNegotiation{1500};

// A listening socket on host:port, or -1.
int listen_on(const web::ListenAddress& at) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(at.port);
  if (::getaddrinfo(at.host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 64) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  return fd;
}

std::uint16_t port_of(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
}

std::string shown(const web::ListenAddress& at) {
  return (at.host.find(':') != std::string::npos ? "[" + at.host + "]" : at.host) + ":" + std::to_string(at.port);
}

// The limiter's key of a peer: its address, an IPv6 one by its /64.
std::string limiter_key(const std::string& address) {
  const std::optional<web::IpAddress> ip = web::parse_ip(address);
  return ip ? web::limiter_key(*ip) : address;
}

}  // namespace

TerminalServer::TerminalServer(web::WebApp& app, std::chrono::seconds idle, LineOptions options)
    : app_(app), idle_(idle), options_(std::move(options)) {
  if (options_.telnet && !options_.telnet_insecure && !web::is_loopback(options_.telnet->host))
    throw web::ServeError(
        "telnet sends passwords in the clear, so it listens only on a loopback address unless "
        "--telnet-insecure is given, not on " +
        options_.telnet->host);
  if (options_.ssh) {
    try {
      const std::string key = host_key(options_.key_folder);
      fingerprint_ = terminal::host_key_fingerprint(key);
      keys_ = std::make_unique<SshHostKeys>(key);
    } catch (const std::exception& e) {
      throw web::ServeError(e.what());
    }
  }
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) throw web::ServeError("cannot start the terminal lines");
}

TerminalServer::~TerminalServer() {
  stop();
  for (auto& listener : listeners_) {
    if (listener->thread.joinable()) listener->thread.join();
    if (listener->fd >= 0) ::close(listener->fd);
  }
  std::vector<std::unique_ptr<Connection>> connections;
  {
    std::lock_guard lock(mutex_);
    connections = std::move(connections_);
  }
  for (auto& connection : connections)
    if (connection->thread.joinable()) connection->thread.join();
  ::close(wake_[0]);
  ::close(wake_[1]);
}

TerminalServer::Ports TerminalServer::bind() {
  Ports ports;
  const auto add = [&](Kind kind, const std::optional<web::ListenAddress>& at, int given, std::uint16_t& port) {
    if (!at) return;
    auto listener = std::make_unique<Listener>(Listener{kind, *at, given >= 0 ? given : listen_on(*at), {}});
    if (listener->fd < 0)
      throw web::ServeError("cannot listen on " + shown(*at) + " (in use, or not an address of this machine)");
    port = port_of(listener->fd);
    listener->at.port = port;
    listeners_.push_back(std::move(listener));
  };
  add(Kind::Ssh, options_.ssh, options_.ssh_fd, ports.ssh);
  add(Kind::Telnet, options_.telnet, options_.telnet_fd, ports.telnet);
  return ports;
}

void TerminalServer::start() {
  for (auto& listener : listeners_) listener->thread = std::thread([this, l = listener.get()] { accept_loop(*l); });
}

void TerminalServer::stop() {
  if (stopping_.exchange(true)) return;
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = ::write(wake_[1], &byte, 1);
  // A caller signed in sees stopping_ at its next poll and is told the board
  // is closing before its line ends; a line still signing in is only cut.
  std::lock_guard lock(mutex_);
  for (const auto& connection : connections_)
    if (!connection->done && connection->guard >= 0) ::shutdown(connection->guard, SHUT_RDWR);
}

void TerminalServer::accept_loop(Listener& listener) {
  while (!stopping_) {
    pollfd p[2] = {{listener.fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(p, 2, 1000) <= 0) {
      reap();
      continue;
    }
    if (p[1].revents != 0) break;
    const int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    reap();
    auto connection = std::make_unique<Connection>();
    connection->kind = listener.kind;
    connection->address = peer_address(fd);
    connection->fd = fd;
    {
      std::lock_guard lock(mutex_);
      if (admit(*connection)) {
        Connection* c = connection.get();
        connection->thread = std::thread([this, c] {
          serve(*c);
          release(*c);
          c->done = true;
        });
        connections_.push_back(std::move(connection));
        continue;
      }
    }
    // A bounded refusal: one line for telnet, the closed socket for SSH.
    if (listener.kind == Kind::Telnet)
      send_all(fd, "Too many callers are here at once. Try again later.\r\n", std::chrono::milliseconds{500});
    ::close(fd);
  }
}

bool TerminalServer::admit(Connection& connection) {
  const auto from = [&] {
    const auto it = per_address_.find(connection.address);
    return it == per_address_.end() ? std::size_t{0} : it->second;
  };
  // Places are taken by callers who signed in, or held for a while by
  // connections still signing in: only those give way, so that a caller
  // who signs in is never refused for connections that never will.
  if (from() >= options_.max_per_address) {
    Connection* oldest = giving_way(&connection.address);
    if (oldest == nullptr) return false;
    give_way(*oldest);
  }
  if (open_ >= options_.max_connections || signing_in_ >= options_.max_signing_in) {
    Connection* oldest = giving_way(nullptr);
    if (oldest == nullptr) return false;
    give_way(*oldest);
  }
  connection.guard = ::fcntl(connection.fd, F_DUPFD_CLOEXEC, 0);
  if (connection.guard < 0) return false;
  ++open_;
  ++signing_in_;
  ++per_address_[connection.address];
  return true;
}

TerminalServer::Connection* TerminalServer::giving_way(const std::string* address) {
  // From the address that holds the most of them, the oldest: one address
  // that floods the places gives way before callers from elsewhere.
  std::map<std::string_view, std::size_t> held;
  for (const auto& c : connections_)
    if (c->signing_in && !c->gave_way) ++held[c->address];
  Connection* chosen = nullptr;
  std::size_t most = 0;
  for (const auto& c : connections_) {
    if (!c->signing_in || c->gave_way || (address != nullptr && c->address != *address)) continue;
    const std::size_t count = held[c->address];
    if (count > most) {
      most = count;
      chosen = c.get();
    }
  }
  return chosen;
}

void TerminalServer::give_way(Connection& connection) {
  connection.gave_way = true;
  count_out(connection);
  if (connection.kind == Kind::Telnet) {
    static constexpr std::string_view kGoodbye = "\r\nToo many callers are signing in at once. Try again later.\r\n";
    [[maybe_unused]] const ssize_t n =
        ::send(connection.guard, kGoodbye.data(), kGoodbye.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  }
  ::shutdown(connection.guard, SHUT_RDWR);
}

bool TerminalServer::signed_in(Connection& connection) {
  std::lock_guard lock(mutex_);
  if (connection.gave_way) return false;
  connection.signing_in = false;
  --signing_in_;
  ::close(connection.guard);
  connection.guard = -1;
  return true;
}

void TerminalServer::release(Connection& connection) {
  std::lock_guard lock(mutex_);
  if (!connection.gave_way) count_out(connection);
  if (connection.guard >= 0) ::close(connection.guard);
  connection.guard = -1;
}

void TerminalServer::count_out(Connection& connection) {
  --open_;
  if (connection.signing_in) --signing_in_;
  const auto it = per_address_.find(connection.address);
  if (it != per_address_.end() && --it->second == 0) per_address_.erase(it);
}

void TerminalServer::reap() {
  std::vector<std::unique_ptr<Connection>> ended;
  {
    std::lock_guard lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      if ((*it)->done) {
        ended.push_back(std::move(*it));
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& connection : ended) connection->thread.join();
}

void TerminalServer::serve(Connection& connection) {
  const auto deadline = std::chrono::steady_clock::now() + options_.sign_in_deadline;
  try {
    if (connection.kind == Kind::Telnet)
      serve_telnet(connection, deadline);
    else
      serve_ssh(connection, deadline);
  } catch (const std::exception& e) {
    app_.log_line(std::string("error on a terminal line from ") + connection.address + ": " + e.what());
  }
}

void TerminalServer::serve_telnet(Connection& connection, std::chrono::steady_clock::time_point deadline) {
  TelnetLine line(connection.fd,
                  TelnetLimits{options_.bytes_per_second, options_.byte_burst, std::chrono::milliseconds{10000}});
  if (!line.negotiate(kNegotiation)) return;
  const std::string key = limiter_key(connection.address);
  const SignInJudge judge = [&](const std::string& user, const std::string& password) {
    web::SignInResult result = app_.line_sign_in(key, user, password);
    if (result.kind != web::SignInResult::Kind::Accepted)
      app_.log_line(
          "sign-in refused for " +
          (result.user ? "user " + std::to_string(*result.user) : std::string("a user id that is no number")) +
          " from " + key + " on telnet");
    return result;
  };
  const std::optional<std::uint32_t> user = prompt_sign_in(line, judge, deadline, stopping_);
  if (!user || !signed_in(connection)) return;
  serve_caller(app_, line, *user, idle_, stopping_, SlotLine::Telnet);
}

void TerminalServer::serve_ssh(Connection& connection, std::chrono::steady_clock::time_point deadline) {
  SshLine line(connection.fd, *keys_, SshLimits{options_.bytes_per_second, options_.byte_burst});
  const std::string key = limiter_key(connection.address);
  const SshLine::SignIn sign_in = [&](const std::string& user,
                                      const std::string& password) -> std::optional<std::uint32_t> {
    const web::SignInResult result = app_.line_sign_in(key, user, password);
    if (result.kind == web::SignInResult::Kind::Accepted) return result.user;
    const std::string who = result.user ? "user " + std::to_string(*result.user) : "a user id that is no number";
    app_.log_line("sign-in refused for " + who + " from " + key + " on SSH" +
                  (result.kind == web::SignInResult::Kind::Refused ? ": " + web::refusal_text(result) : ""));
    return std::nullopt;
  };
  const std::optional<std::uint32_t> user = line.open(sign_in, deadline, stopping_);
  if (!user || !signed_in(connection)) return;
  serve_caller(app_, line, *user, idle_, stopping_, SlotLine::Ssh);
}

}  // namespace ventarw::terminal
