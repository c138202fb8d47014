// A door's caller at their terminal: each dialog of the slot drawn by the
// terminal lines' view and filled from their keys, bounded by the minutes
// the board left them (warned a minute before), message boxes shown over
// it, and the last screen. A dropped line or the time running out closes
// the dialog with Cancel.
#pragma once

#include "emulator/core/code_page.h"
#include "emulator/core/dialog.h"
#include "emulator/core/slot.h"
#include "emulator/terminal/line_io.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace ventarw::terminal {

class DoorSession {
 public:
  using Clock = std::chrono::steady_clock;

  // `page` is the board's code page; the caller's time ends at `deadline`.
  DoorSession(LineIo& line, const CodePage& page, Clock::time_point deadline)
      : line_(line), page_(page), deadline_(deadline) {}

  // Shows the dialog until the caller closes it; its answers are applied to
  // it, and the end code given (Cancel when the line dropped or time ran out).
  std::uint16_t fill(Dialog& dialog, const std::string& title);
  // A message box the module showed: over the next dialog, or on the last screen.
  void message(const ShownMessage& message) { messages_.push_back(message); }
  // The last screen: the messages left and `ending`, until a key, the time
  // left or a minute is over. Nothing on a dropped line.
  void finish(const std::string& ending);

  bool dropped() const { return dropped_; }
  bool timed_out() const { return timed_out_; }
  // Whether the last dialog shown closed with anything but OK.
  bool cancelled() const { return cancelled_; }

 private:
  std::uint16_t closed(std::uint16_t end_code);

  LineIo& line_;
  CodePage page_;
  Clock::time_point deadline_;
  std::vector<ShownMessage> messages_;
  bool dropped_ = false;
  bool timed_out_ = false;
  bool cancelled_ = false;
};

// The warning before the time runs out: a minute, or half the time when
// that is shorter (the terminal lines' idle warning).
std::chrono::seconds time_warning_lead(std::chrono::seconds time);

}  // namespace ventarw::terminal
