// The door's lines on file descriptors. Reads and writes poll, so that a
// hang-up's signal, which interrupts them, is seen within one wait.
#include "emulator/terminal/door_line.h"

#include "emulator/terminal/telnet_line.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace ventarw::terminal {

namespace {

// The signals that mean the caller's line is gone, or the door must end.
constexpr int kHangUps[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};

volatile std::sig_atomic_t g_hung_up = 0;
// The terminal's mode before raw mode, for the signal handler to put back.
termios g_saved{};
volatile std::sig_atomic_t g_saved_valid = 0;

void on_hang_up(int) {
  g_hung_up = 1;
  if (g_saved_valid) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);  // async-signal-safe
}

constexpr std::size_t kReadChunk = 4096;
constexpr std::chrono::milliseconds kWriteDeadline{10000};
// How long a telnet client has to say its window size.
constexpr std::chrono::milliseconds kTelnetSettle{1000};

// Bytes in and out on two descriptors (the same one for a socket).
class FdLine final : public LineIo {
 public:
  FdLine(int in, int out, TerminalTraits traits, const char* kind, bool owned)
      : in_(in), out_(out), traits_(traits), kind_(kind), owned_(owned) {}
  ~FdLine() override {
    if (owned_) ::close(in_);
  }

  std::optional<std::string> read(std::chrono::milliseconds timeout) override {
    if (dropped_ || hung_up()) return std::nullopt;
    pollfd p{in_, POLLIN, 0};
    const int n = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (n < 0 && errno != EINTR) dropped_ = true;
    if (n <= 0) return dropped_ || hung_up() ? std::nullopt : std::optional<std::string>(std::string());
    char chunk[kReadChunk];
    const ssize_t got = ::read(in_, chunk, sizeof chunk);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
      return hung_up() ? std::nullopt : std::optional<std::string>(std::string());
    if (got <= 0) {
      dropped_ = true;  // the end, a reset socket, a terminal hung up (EIO)
      return std::nullopt;
    }
    return std::string(chunk, static_cast<std::size_t>(got));
  }

  bool write(std::string_view bytes) override {
    const auto until = std::chrono::steady_clock::now() + kWriteDeadline;
    while (!bytes.empty() && !dropped_) {
      if (hung_up()) dropped_ = true;
      if (dropped_) break;
      const ssize_t sent = ::write(out_, bytes.data(), bytes.size());
      if (sent > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(sent));
        continue;
      }
      if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        dropped_ = true;
        break;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) dropped_ = true;
      pollfd p{out_, POLLOUT, 0};
      if (!dropped_) ::poll(&p, 1, static_cast<int>(left.count()));
    }
    return !dropped_;
  }

  TerminalTraits traits() const override { return traits_; }
  const char* kind() const override { return kind_; }

 private:
  int in_, out_;
  TerminalTraits traits_;
  const char* kind_;
  bool owned_;
  bool dropped_ = false;
};

// The terminal lines' telnet, with the drop file's character set and
// colours: the client's terminal type says nothing a door goes by.
class TelnetDoorLine final : public LineIo {
 public:
  TelnetDoorLine(int fd, TerminalTraits traits) : telnet_(fd, TelnetLimits{}), traits_(traits) {}
  bool negotiate() {
    telnet_.offer_binary();
    return telnet_.negotiate(kTelnetSettle);
  }
  std::optional<std::string> read(std::chrono::milliseconds timeout) override {
    if (hung_up()) return std::nullopt;
    std::optional<std::string> typed = telnet_.read(timeout);
    if (hung_up()) return std::nullopt;
    return typed;
  }
  bool write(std::string_view bytes) override { return !hung_up() && telnet_.write(bytes); }
  TerminalTraits traits() const override {
    TerminalTraits traits = traits_;
    if (telnet_.sized()) {
      traits.columns = telnet_.traits().columns;
      traits.rows = telnet_.traits().rows;
    }
    return traits;
  }
  const char* kind() const override { return "telnet"; }

 private:
  TelnetLine telnet_;
  TerminalTraits traits_;
};

}  // namespace

void catch_hang_ups() {
  struct sigaction action {};
  action.sa_handler = on_hang_up;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting read or write returns to look
  for (const int signal : kHangUps) ::sigaction(signal, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

bool hung_up() { return g_hung_up != 0; }

RawMode::RawMode() {
  termios mode{};
  if (::isatty(STDIN_FILENO) == 0 || ::tcgetattr(STDIN_FILENO, &mode) != 0) return;
  g_saved = mode;
  g_saved_valid = 1;
  ::cfmakeraw(&mode);
  // Keys typed before the dialog was drawn were typed at the board's prompt.
  on_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &mode) == 0;
}

RawMode::~RawMode() {
  if (!g_saved_valid) return;
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved);
  g_saved_valid = 0;
}

bool is_open_socket(long fd) {
  if (fd < 0 || fd > 1 << 20) return false;
  struct stat status {};
  if (::fstat(static_cast<int>(fd), &status) != 0 || !S_ISSOCK(status.st_mode)) return false;
  int type = 0;
  socklen_t size = sizeof type;
  return ::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM;
}

std::unique_ptr<LineIo> stdio_line(const TerminalTraits& terminal) {
  return std::make_unique<FdLine>(STDIN_FILENO, STDOUT_FILENO, terminal, "standard input/output", false);
}

std::unique_ptr<LineIo> socket_line(int fd, bool telnet, const TerminalTraits& terminal) {
  // The line is the door's alone: a program it starts gets none of it.
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  if (!telnet) return std::make_unique<FdLine>(fd, fd, terminal, "socket", true);
  auto line = std::make_unique<TelnetDoorLine>(fd, terminal);
  if (!line->negotiate()) return nullptr;
  return line;
}

int connect_back(const std::string& address) {
  const std::size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == address.size())
    throw std::runtime_error("--connect " + address + " is not ADDR:PORT");
  std::string host = address.substr(0, colon);
  const std::string port = address.substr(colon + 1);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int error = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); error != 0)
    throw std::runtime_error("--connect " + address + ": " + ::gai_strerror(error));
  std::string why = "no address";
  int fd = -1;
  for (const addrinfo* at = found; at != nullptr && fd < 0; at = at->ai_next) {
    fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
    if (fd < 0) continue;
    if (::connect(fd, at->ai_addr, at->ai_addrlen) != 0) {
      why = std::strerror(errno);
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) throw std::runtime_error("--connect " + address + ": " + why);
  return fd;
}

}  // namespace ventarw::terminal
