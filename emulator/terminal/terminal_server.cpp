// Listening, the caps and the places that give way; each connection's
// course (line_course.h) runs on its kind's loop.
#include "emulator/terminal/terminal_server.h"

#include "emulator/terminal/hand_over.h"
#include "emulator/terminal/line_course.h"
#include "emulator/terminal/line_loop.h"
#include "emulator/terminal/socket_io.h"
#include "emulator/terminal/ssh_host_key.h"
#include "emulator/terminal/ssh_line.h"
#include "emulator/web/client_address.h"
#include "emulator/web/descriptor_budget.h"
#include "emulator/web/serve.h"
#include "emulator/web/web_app.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ventarw::terminal {

namespace {

constexpr std::string_view kTooMany = "Too many callers are here at once. Try again later.\r\n";
// Threads that make the lines' blocking calls (sign-ins, the host thread's work).
constexpr unsigned kHandOverThreads = 4;
// Descriptors kept for the host's files, the web's connections and the
// listeners; the lines take at most what the soft limit leaves beyond them.
constexpr std::size_t kReservedDescriptors = 512;
// Connections taken at one wake-up of a listener.
constexpr int kAcceptsAtOnce = 64;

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
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 1024) != 0 ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  return fd;
}

// Asks the system for the port, since a configured port of 0 lets it choose one. Gives 0 when the
// socket cannot be asked.
std::uint16_t port_of(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
}

std::string shown(const web::ListenAddress& at) {
  // An IPv6 host is bracketed to keep its colons apart from the port's: "::1" with port 22 is
  // shown as "[::1]:22".
  return (at.host.find(':') != std::string::npos ? "[" + at.host + "]" : at.host) + ":" + std::to_string(at.port);
}

// The limiter's key of a peer: its address, an IPv6 one by its /64.
std::string limiter_key(const std::string& address) {
  const std::optional<web::IpAddress> ip = web::parse_ip(address);
  // An address that does not parse is its own key, so the sign-in limiter still has something to
  // count by.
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
  // Each line holds its socket, and a second while it signs in.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    const std::size_t left = files.rlim_cur > kReservedDescriptors + options_.max_signing_in
                                 ? files.rlim_cur - kReservedDescriptors - options_.max_signing_in
                                 : 16;
    options_.max_connections = std::min(options_.max_connections, left);
  }
  hand_over_ = std::make_unique<HandOver>(kHandOverThreads);
  context_ = std::make_unique<CourseContext>(CourseContext{app_, idle_, options_, keys_.get(), *hand_over_});
  for (auto& loop : loops_) loop = std::make_unique<LineLoop>();
}

TerminalServer::~TerminalServer() {
  stop();
  // Every course ends (its hand-overs answered) before the places it holds go.
  for (auto& loop : loops_) loop->join();
  for (auto& listener : listeners_)
    if (listener->fd >= 0) ::close(listener->fd);
  loops_[0].reset();
  loops_[1].reset();
  hand_over_.reset();
}

TerminalServer::Ports TerminalServer::bind() {
  Ports ports;
  const auto add = [&](Kind kind, const std::optional<web::ListenAddress>& at, int given, std::uint16_t& port) {
    if (!at) return;
    // A socket the service manager passed is taken as it is, but for the
    // loops' non-blocking accepts.
    if (given >= 0) ::fcntl(given, F_SETFL, ::fcntl(given, F_GETFL) | O_NONBLOCK);
    auto listener = std::make_unique<Listener>(Listener{kind, *at, given >= 0 ? given : listen_on(*at)});
    if (listener->fd < 0)
      throw web::ServeError("cannot listen on " + shown(*at) + " (in use, or not an address of this machine)");
    port = port_of(listener->fd);
    listener->at.port = port;
    listeners_.push_back(std::move(listener));
  };
  add(Kind::Ssh, options_.ssh, options_.ssh_fd, ports.ssh);
  add(Kind::Telnet, options_.telnet, options_.telnet_fd, ports.telnet);
  // The lines take their descriptors from the budget the web's connections
  // share, the host's reserve kept apart.
  web::DescriptorBudget::process().prepare();
  return ports;
}

void TerminalServer::start() {
  for (auto& listener : listeners_) {
    LineLoop& loop = *loops_[listener->kind == Kind::Ssh ? 0 : 1];
    loop.listen(listener->fd, [this, &listener = *listener, &loop] { accept_on(listener, loop); });
  }
  for (auto& loop : loops_) loop->start();
}

void TerminalServer::stop() {
  if (stopping_.exchange(true)) return;
  for (auto& loop : loops_) loop->stop();
}

void TerminalServer::accept_on(Listener& listener, LineLoop& loop) {
  for (int i = 0; i < kAcceptsAtOnce && !stopping_; ++i) {
    const int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      // Out of descriptors: the caller waiting is told (telnet) or dropped
      // at once, with the spare descriptor kept for it.
      if (errno == EMFILE || errno == ENFILE)
        web::DescriptorBudget::process().shed(listener.fd, listener.kind == Kind::Telnet ? kTooMany : "");
      return;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto connection = std::make_unique<Connection>();
    connection->kind = listener.kind;
    connection->address = peer_address(fd);
    connection->fd = fd;
    Connection* c = connection.get();
    {
      std::lock_guard lock(mutex_);
      reap();
      if (!admit(*connection))
        c = nullptr;
      else
        connections_.push_back(std::move(connection));
    }
    if (c == nullptr) {
      // A bounded refusal: one line for telnet, the closed socket for SSH.
      if (listener.kind == Kind::Telnet) [[maybe_unused]]
        const ssize_t n = ::send(fd, kTooMany.data(), kTooMany.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      ::close(fd);
      continue;
    }
    loop.add(std::make_unique<LineCourse>(
        *context_, loop, listener.kind == Kind::Ssh ? LineCourse::Kind::Ssh : LineCourse::Kind::Telnet, fd,
        limiter_key(c->address), [this, c] { return signed_in(*c); }, [this, c] { release(*c); }));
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
  // A line takes its place in the descriptors' budget, which keeps the
  // host thread's reserve apart (the guard is one more, only while the
  // connection signs in).
  if (!web::DescriptorBudget::process().take(true)) return false;
  connection.guard = ::fcntl(connection.fd, F_DUPFD_CLOEXEC, 0);
  if (connection.guard < 0) {
    web::DescriptorBudget::process().give_back(true);
    return false;
  }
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
    if (c->signing_in && !c->gave_way && !c->done) ++held[c->address];
  Connection* chosen = nullptr;
  std::size_t most = 0;
  for (const auto& c : connections_) {
    if (!c->signing_in || c->gave_way || c->done || (address != nullptr && c->address != *address)) continue;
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
  web::DescriptorBudget::process().give_back(true);
  std::lock_guard lock(mutex_);
  if (!connection.gave_way) count_out(connection);
  if (connection.guard >= 0) ::close(connection.guard);
  connection.guard = -1;
  connection.done = true;
}

void TerminalServer::count_out(Connection& connection) {
  --open_;
  if (connection.signing_in) --signing_in_;
  const auto it = per_address_.find(connection.address);
  if (it != per_address_.end() && --it->second == 0) per_address_.erase(it);
}

void TerminalServer::reap() {
  std::erase_if(connections_, [](const std::unique_ptr<Connection>& c) { return c->done; });
}

}  // namespace ventarw::terminal
