// The door's loop over one dialog: render, wait for keys within the time
// left, feed them to the view; the view's answers applied as the web's form
// applies a posted page's.
#include "emulator/terminal/door_session.h"

#include "emulator/terminal/line_texts.h"
#include "emulator/terminal/terminal_session.h"
#include "emulator/terminal/terminal_view.h"
#include "emulator/web/caller_flow.h"

#include <algorithm>

namespace ventarw::terminal {

namespace {

constexpr std::chrono::milliseconds kPoll{250};
// How long the last screen waits for a key at most.
constexpr std::chrono::seconds kLastScreen{60};

std::string time_warning(std::chrono::seconds left) {
  return "Your time on the board ends in " + std::to_string(left.count()) +
         " seconds: the dialog then closes with Cancel.";
}

}  // namespace

std::chrono::seconds time_warning_lead(std::chrono::seconds time) { return idle_warning_lead(time); }

std::uint16_t DoorSession::closed(std::uint16_t end_code) {
  cancelled_ = end_code != kEndOk;
  return end_code;
}

std::uint16_t DoorSession::fill(Dialog& dialog, const std::string& title) {
  if (dropped_ || timed_out_) return closed(kEndCancel);
  TerminalTraits traits = line_.traits();
  TerminalView view(dialog, title, page_, traits);
  if (!messages_.empty()) {
    view.show_messages(messages_);
    messages_.clear();
  }
  const auto start = Clock::now();
  const auto lead = time_warning_lead(std::chrono::duration_cast<std::chrono::seconds>(deadline_ - start));
  bool warned = false;
  for (;;) {
    const TerminalTraits now = line_.traits();
    if (now.columns != traits.columns || now.rows != traits.rows) {
      view.resize(now.columns, now.rows);
      traits = now;
    }
    const std::string screen = view.render();
    if (!screen.empty() && !line_.write(screen)) {
      dropped_ = true;
      return closed(kEndCancel);
    }
    const auto left = deadline_ - Clock::now();
    if (left <= Clock::duration::zero()) {
      timed_out_ = true;
      line_.write("\r\n\x1b[0mYour time on the board is up: the dialog closed with Cancel.\r\n");
      return closed(kEndCancel);
    }
    if (!warned && left <= lead) {
      warned = true;
      const auto seconds = std::chrono::ceil<std::chrono::seconds>(left);
      if (!line_.write(last_row_notice(traits, time_warning(seconds)))) {
        dropped_ = true;
        return closed(kEndCancel);
      }
    }
    const auto wait = std::min<Clock::duration>(kPoll, left);
    const std::optional<std::string> typed =
        line_.read(std::max(std::chrono::ceil<std::chrono::milliseconds>(wait), std::chrono::milliseconds{1}));
    if (!typed) {
      dropped_ = true;
      return closed(kEndCancel);
    }
    if (typed->empty()) continue;
    if (warned) view.resize(traits.columns, traits.rows);  // the warning is drawn over, then again
    warned = false;
    if (view.input(*typed) != ViewResult::Closed) continue;
    // Keys typed with the one that closed the dialog go nowhere: the next
    // dialog is a page the caller has not seen.
    web::apply_answers(dialog, view.answers(), page_);
    return closed(view.end_code());
  }
}

void DoorSession::finish(const std::string& ending) {
  if (dropped_) return;
  const Charset charset = line_.traits().charset;
  std::string text = "\x1b[0m\x1b[2J\x1b[H";
  for (const ShownMessage& message : messages_)
    text +=
        for_terminal(lines_of(page_.decode(message.caption) + ": " + page_.decode(message.text)), charset) + "\r\n\r\n";
  messages_.clear();
  text += ending + "\r\n\r\nPress any key to leave.";
  if (!line_.write(text)) return;
  const auto until = std::min(deadline_, Clock::now() + kLastScreen);
  while (Clock::now() < until) {
    const std::optional<std::string> typed = line_.read(kPoll);
    if (!typed || !typed->empty()) break;
  }
  line_.write("\x1b[0m\r\n");
}

}  // namespace ventarw::terminal
