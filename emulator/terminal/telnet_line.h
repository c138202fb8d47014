// A caller's line over telnet (libtelnet): the server echoes and sends
// characters at once (ECHO, SGA), learns the window size (NAWS) and the
// terminal type (TTYPE), and goes binary for a code page 437 terminal. What
// the client sends is bounded: a byte budget per second, and a budget of
// option negotiations, past which the line is closed.
#pragma once

#include "emulator/terminal/byte_budget.h"
#include "emulator/terminal/line_io.h"

#include <memory>
#include <string>
#include <utility>

struct telnet_t;
union telnet_event_t;

namespace ventarw::terminal {

struct TelnetLimits {
  std::size_t bytes_per_second = 4096;
  std::size_t byte_burst = 16384;
  std::chrono::milliseconds write_deadline{10000};
};

class TelnetLine : public LineIo {
 public:
  // Takes the connected socket (and closes it when destroyed).
  TelnetLine(int fd, TelnetLimits limits);
  ~TelnetLine() override;
  TelnetLine(const TelnetLine&) = delete;
  TelnetLine& operator=(const TelnetLine&) = delete;

  // Asks for the options and waits up to `wait` for the answers that say
  // what the terminal is (its size and type); false when the line dropped.
  bool negotiate(std::chrono::milliseconds wait);
  // Asks for binary both ways before negotiate() sends the rest: for a door,
  // whose caller's character set the drop file gives rather than the type.
  void offer_binary();
  // Whether the client has told its window size (NAWS).
  bool sized() const { return sized_; }

  // The two halves of the protocol without the socket, which negotiate and
  // read use (and the fuzz target alone): asking for the options, and the
  // bytes the client sent, as read. What the caller typed is kept for read,
  // the protocol's answers for the next send; false when the line dropped.
  void offer();
  bool take(std::string_view bytes);

  // Driven by an event loop in place of read and write: the socket is never
  // waited on. What the socket holds within the budget is read; bytes go
  // out as the peer takes them. False when the line dropped.
  void loop_driven() { looped_ = true; }
  bool receive_ready();
  bool send_ready();
  // Queued for the peer, sent by send_ready (and tried at once).
  void put(std::string_view bytes);
  bool output_waits() const { return !out_.empty(); }
  // When the byte budget lets the socket be read again (now when it may).
  ByteBudget::Clock::time_point readable_at();
  bool may_read() { return budget_.wait().count() == 0; }
  bool settled() const { return sized_ && !type_.empty(); }
  std::string typed() { return std::exchange(in_, std::string()); }
  bool dropped() const { return dropped_; }
  void hang_up() { dropped_ = true; }
  int fd() const { return fd_; }

  std::optional<std::string> read(std::chrono::milliseconds timeout) override;
  bool write(std::string_view bytes) override;
  TerminalTraits traits() const override { return traits_; }
  const char* kind() const override { return "telnet"; }
  const std::string& terminal_type() const { return type_; }

 private:
  static void on_event(telnet_t* telnet, telnet_event_t* event, void* self);
  void event(telnet_event_t& event);
  void data(const char* bytes, std::size_t size);
  bool flush();
  void refuse(const char* why);
  // Negotiations (WILL, WONT, DO, DONT, SB) the bytes start, counted before
  // the protocol answers any: the library answers an option it does not
  // know without telling us.
  std::size_t negotiations_in(const char* bytes, std::size_t size);
  // Reads what the socket holds within the budget; false when the line dropped.
  bool receive(std::chrono::milliseconds timeout);

  int fd_;
  TelnetLimits limits_;
  telnet_t* telnet_ = nullptr;
  ByteBudget budget_;
  ByteBudget negotiations_;
  TerminalTraits traits_;
  std::string type_;
  bool sized_ = false;
  bool dropped_ = false;
  bool after_cr_ = false;
  bool after_iac_ = false;  // the last byte read was IAC
  bool looped_ = false;
  std::string in_;   // what the caller typed, not yet read
  std::string out_;  // what the protocol has for the client, not yet sent
};

}  // namespace ventarw::terminal
