// The telnet protocol through libtelnet. Enter arrives as CR LF or CR NUL
// (and from some clients LF alone); the caller's session sees a CR for each.
#include "emulator/terminal/telnet_line.h"

#include "emulator/terminal/socket_io.h"
#include "emulator/terminal/terminal_type.h"

#include <libtelnet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace ventarw::terminal {

namespace {

// Columns: option, what we offer (WILL/WONT), what we accept of the client (DO/DONT).
// clang-format off
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO,   TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA,    TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_NAWS,   TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_TTYPE,  TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};
// clang-format on

// Negotiations a client may send: a burst for the start, then a few a second.
constexpr std::size_t kNegotiationsPerSecond = 10;
// The burst bounds what a single chunk may ask for as well, since take() compares the whole
// chunk's count with the allowance.
constexpr std::size_t kNegotiationBurst = 100;
// Typed bytes kept unread at most; a caller cannot type more than this
// between two screens, so more is a flood and dropped.
constexpr std::size_t kMostUnread = 16384;
constexpr std::size_t kReadChunk = 4096;
// Room an empty output buffer keeps between screens.
constexpr std::size_t kKeptRoom = 1024;

}  // namespace

TelnetLine::TelnetLine(int fd, TelnetLimits limits)
    : fd_(fd),
      limits_(limits),
      budget_(limits.bytes_per_second, limits.byte_burst),
      negotiations_(kNegotiationsPerSecond, kNegotiationBurst) {
  // The library keeps this pointer and hands it back with each event, so the object must stay at
  // one address for as long as telnet_ lives.
  telnet_ = telnet_init(kOptions, &TelnetLine::on_event, 0, this);
}

// shutdown ends the connection for every descriptor of the socket, where close alone would leave
// it open while a duplicate exists.
TelnetLine::~TelnetLine() {
  if (telnet_ != nullptr) telnet_free(telnet_);
  ::shutdown(fd_, SHUT_RDWR);
  ::close(fd_);
}

void TelnetLine::on_event(telnet_t*, telnet_event_t* event, void* self) {
  static_cast<TelnetLine*>(self)->event(*event);
}

// Runs inside telnet_recv, telnet_send and telnet_negotiate, before they return. That is why
// callers can look at out_, in_ and dropped_ right after such a call.
void TelnetLine::event(telnet_event_t& ev) {
  switch (ev.type) {
    case TELNET_EV_DATA:
      data(ev.data.buffer, ev.data.size);
      break;
    case TELNET_EV_SEND:
      // The size is checked before the append, so out_ may pass 65536 bytes by one event's piece.
      if (out_.size() < kMostUnread * 4) out_.append(ev.data.buffer, ev.data.size);
      break;
    case TELNET_EV_WILL:
    case TELNET_EV_WONT:
    case TELNET_EV_DO:
    case TELNET_EV_DONT:
    case TELNET_EV_SUBNEGOTIATION:
      // A client's WILL only says it can name its terminal. This asks for the name, which comes
      // back later as TELNET_EV_TTYPE.
      if (ev.type == TELNET_EV_WILL && ev.neg.telopt == TELNET_TELOPT_TTYPE) telnet_ttype_send(telnet_);
      if (ev.type == TELNET_EV_SUBNEGOTIATION && ev.sub.telopt == TELNET_TELOPT_NAWS && ev.sub.size == 4) {
        // Through unsigned char first, or a byte above 127 would turn negative where char is
        // signed. Width and height come high byte first: 1, 44, 0, 50 reads as 300 columns and 50
        // rows, before clamping.
        const auto byte = [&](int i) { return static_cast<unsigned>(static_cast<unsigned char>(ev.sub.buffer[i])); };
        traits_.columns = clamp_columns(byte(0) << 8 | byte(1), traits_.columns);
        traits_.rows = clamp_rows(byte(2) << 8 | byte(3), traits_.rows);
        sized_ = true;
      }
      break;
    case TELNET_EV_TTYPE:
      // Only the first name that isn't empty counts; later ones change neither the charset nor the
      // colour. An empty one leaves the line unsettled.
      if (ev.ttype.cmd == TELNET_TTYPE_IS && type_.empty() && ev.ttype.name != nullptr) {
        type_ = std::string(ev.ttype.name).substr(0, 64);
        const TerminalKind kind = terminal_kind(type_);
        traits_.charset = kind.charset;
        traits_.colour = kind.colour;
        // Code page 437's upper half is no text to a client outside binary mode.
        if (kind.charset == Charset::Cp437) {
          telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
          telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
        }
      }
      break;
    case TELNET_EV_ERROR:
      dropped_ = true;
      break;
    default:
      break;
  }
}

void TelnetLine::data(const char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const char c = bytes[i];
    // The flag is a member because a CR may end one read and its LF begin the next. "a\r\nb" gives
    // "a\rb", a lone "\n" gives "\r", and "\r\r\n" gives two CRs. It is updated before the size
    // check, so pairs are still matched while in_ is full.
    const bool was_cr = after_cr_;
    after_cr_ = c == '\r';
    if (was_cr && (c == '\n' || c == '\0')) continue;
    if (in_.size() >= kMostUnread) continue;
    in_.push_back(c == '\n' ? '\r' : c);
  }
}

// Follows IAC across calls through after_iac_, so each received byte must pass here once and in
// order. A doubled IAC is a data byte: the second one clears the flag and isn't counted. For
// example 255 253 1 255 255 counts one.
std::size_t TelnetLine::negotiations_in(const char* bytes, std::size_t size) {
  constexpr unsigned char kIac = 255, kSb = 250, kDont = 254;
  std::size_t count = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (after_iac_) {
      after_iac_ = false;
      if (c >= kSb && c <= kDont) ++count;
    } else if (c == kIac) {
      after_iac_ = true;
    }
  }
  return count;
}

void TelnetLine::refuse(const char* why) {
  if (dropped_) return;
  // Unsent output goes first, so the reason doesn't wait behind an old screen or get left out by
  // the cap on out_.
  out_.clear();
  const std::string text = std::string("\r\n") + why + "\r\n";
  telnet_send(telnet_, text.data(), text.size());
  flush();
  dropped_ = true;
}

// Waits up to the write deadline, unless the line is loop driven: then it sends what the socket
// takes now and keeps the rest.
bool TelnetLine::flush() {
  if (out_.empty()) return !dropped_;
  if (looped_) return send_ready();
  const bool sent = send_all(fd_, out_, limits_.write_deadline);
  out_.clear();
  if (!sent) dropped_ = true;
  return sent;
}

// True also when the time ran out with nothing read; callers tell that apart by looking at in_ or
// the clock.
bool TelnetLine::receive(std::chrono::milliseconds timeout) {
  const auto until = ByteBudget::Clock::now() + timeout;
  // A spent budget is waited out before the socket is looked at again.
  if (const auto wait = budget_.wait(); wait.count() > 0) {
    // With 300 ms to wait for the budget and a timeout of 100, it sleeps 100 and returns if there
    // is still no allowance.
    const auto nap = std::min(wait, timeout);
    ::usleep(static_cast<useconds_t>(nap.count() * 1000));
    if (budget_.allowance() == 0) return true;
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - ByteBudget::Clock::now());
  if (!wait_readable(fd_, std::max(left, std::chrono::milliseconds{0}))) return true;
  char chunk[kReadChunk];
  const std::size_t most = std::min(sizeof chunk, budget_.allowance());
  const ssize_t got = ::recv(fd_, chunk, most, MSG_DONTWAIT);
  if (got == 0) return false;
  if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  budget_.spend(static_cast<std::size_t>(got));
  return take(std::string_view(chunk, static_cast<std::size_t>(got))) && flush() && !dropped_;
}

bool TelnetLine::take(std::string_view bytes) {
  const std::size_t asked = negotiations_in(bytes.data(), bytes.size());
  // Checked before the library sees the chunk: with an allowance of 100, a chunk starting 101
  // negotiations is refused whole and none is answered.
  if (asked > negotiations_.allowance()) {
    refuse("Too many telnet option negotiations; the line closes.");
    return false;
  }
  negotiations_.spend(asked);
  telnet_recv(telnet_, bytes.data(), bytes.size());
  return !dropped_;
}

void TelnetLine::offer_binary() {
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
}

void TelnetLine::offer() {
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_NAWS);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_TTYPE);
}

// Running out of time is no failure: the line goes on with the traits known so far.
bool TelnetLine::negotiate(std::chrono::milliseconds wait) {
  offer();
  if (!flush()) return false;
  const auto until = ByteBudget::Clock::now() + wait;
  while (!(sized_ && !type_.empty())) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - ByteBudget::Clock::now());
    if (left.count() <= 0) break;
    if (!receive(left)) return false;
  }
  // What the caller typed while the options were settled is no key.
  in_.clear();
  return !dropped_;
}

bool TelnetLine::send_ready() {
  while (!out_.empty()) {
    // Of 5000 bytes the socket may take 3000; the loop then tries the other 2000. MSG_NOSIGNAL
    // turns a closed peer into an error here instead of a SIGPIPE.
    const ssize_t sent = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      out_.erase(0, static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
    out_.clear();
    dropped_ = true;
  }
  // An idle line keeps no room for a whole screen it sent long ago.
  if (out_.empty() && out_.capacity() > kKeptRoom) std::string().swap(out_);
  return !dropped_;
}

void TelnetLine::put(std::string_view bytes) {
  if (dropped_) return;
  telnet_send(telnet_, bytes.data(), bytes.size());
  send_ready();
}

ByteBudget::Clock::time_point TelnetLine::readable_at() { return ByteBudget::Clock::now() + budget_.wait(); }

bool TelnetLine::receive_ready() {
  if (dropped_) return false;
  const std::size_t most = std::min(kReadChunk, budget_.allowance());
  // A recv of zero bytes returns 0, which below would pass for the peer's close.
  if (most == 0) return true;
  char chunk[kReadChunk];
  const ssize_t got = ::recv(fd_, chunk, most, MSG_DONTWAIT);
  if (got == 0) {
    dropped_ = true;
    return false;
  }
  if (got < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return true;
    dropped_ = true;
    return false;
  }
  budget_.spend(static_cast<std::size_t>(got));
  return take(std::string_view(chunk, static_cast<std::size_t>(got))) && send_ready();
}

// Nothing means the line ended, an empty string that no key came in time. Keys already held are
// returned without touching the socket.
std::optional<std::string> TelnetLine::read(std::chrono::milliseconds timeout) {
  if (dropped_) return std::nullopt;
  if (in_.empty() && !receive(timeout)) return std::nullopt;
  if (dropped_) return std::nullopt;
  std::string typed = std::move(in_);
  // A moved-from string has no promised content, so it is emptied explicitly.
  in_.clear();
  return typed;
}

bool TelnetLine::write(std::string_view bytes) {
  if (dropped_) return false;
  // telnet_send doubles any byte 255, which the client would otherwise take for a command. On a
  // loop-driven line, true may mean that bytes still wait in out_.
  telnet_send(telnet_, bytes.data(), bytes.size());
  return flush();
}

}  // namespace ventarw::terminal
