// A door's line to its caller, as the board host hands it over: standard
// input and output (a terminal put in raw mode for the door's time, a pipe
// or socket taken as it is), an inherited socket with or without telnet, or
// a connection the door makes back to the host. A hang-up (SIGHUP, and the
// signals that end a program) drops the line, so that the dialog ends with
// Cancel and the terminal is given back as it was.
#pragma once

#include "emulator/terminal/line_io.h"

#include <memory>
#include <string>

namespace ventarw::terminal {

// Catches the signals of a hang-up from now on (SIGPIPE is ignored: a write
// to a closed line fails instead). Once one came, every line reads as dropped.
void catch_hang_ups();
bool hung_up();

// Standard input in raw mode while it lives, when it is a terminal; the
// mode it had comes back at the end, also when a hang-up's signal comes.
class RawMode {
 public:
  RawMode();
  ~RawMode();
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  bool on() const { return on_; }

 private:
  bool on_ = false;
};

// Whether the descriptor is an open stream socket of this process.
bool is_open_socket(long fd);

// The line on standard input and output.
std::unique_ptr<LineIo> stdio_line(const TerminalTraits& terminal);
// The line on a socket the door owns from now on; telnet spoken unless
// `telnet` is false (a host that speaks it itself passes plain bytes).
// Null when a telnet client dropped while the options were settled.
std::unique_ptr<LineIo> socket_line(int fd, bool telnet, const TerminalTraits& terminal);
// Connects to ADDR:PORT (a host waiting for its door to connect back) and
// gives the connected socket; throws std::runtime_error saying why not.
int connect_back(const std::string& address);

}  // namespace ventarw::terminal
