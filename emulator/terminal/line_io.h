// A caller's line after its protocol: the bytes they type, the bytes their
// screen gets, and what the line knows of their terminal. Telnet and SSH
// each give one; the caller's session and the sign-in prompt use only this.
#pragma once

#include "emulator/terminal/terminal_view.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace ventarw::terminal {

class LineIo {
 public:
  virtual ~LineIo() = default;
  // Waits up to `timeout` for what the caller typed: empty when nothing
  // came, nothing at all when the line dropped.
  virtual std::optional<std::string> read(std::chrono::milliseconds timeout) = 0;
  // False when the line dropped (or would not take the bytes in time).
  virtual bool write(std::string_view bytes) = 0;
  // The window size and character set as the line knows them now.
  virtual TerminalTraits traits() const = 0;
  // "telnet", "SSH": as the log names the line.
  virtual const char* kind() const = 0;
};

}  // namespace ventarw::terminal
