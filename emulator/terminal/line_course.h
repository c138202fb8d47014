// One terminal connection's course on an event loop: the protocol's start,
// the sign-in within its deadline, the caller's session, the last screen.
// It never waits: every blocking call (a sign-in, the host thread's work, a
// session's lock held elsewhere) is handed over, and the course goes on when
// the answer is posted back to its loop.
#pragma once

#include "emulator/terminal/line_loop.h"
#include "emulator/terminal/sign_in_steps.h"
#include "emulator/terminal/terminal_server.h"
#include "emulator/terminal/terminal_view.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ventarw::web {
class WebApp;
struct Session;
}  // namespace ventarw::web

namespace ventarw::terminal {

class HandOver;
class SshHostKeys;
class SshLine;
class TelnetLine;

// What every course of a server shares.
struct CourseContext {
  web::WebApp& app;
  std::chrono::seconds idle;
  const LineOptions& options;
  SshHostKeys* keys;  // null without SSH
  HandOver& hand_over;
};

class LineCourse final : public LoopClient {
 public:
  enum class Kind { Ssh, Telnet };
  // `key` is the limiter's key of the peer; `signed_in` takes the place
  // out of those that give way (false when it gave way already);
  // `released` is called once the socket is closed.
  LineCourse(CourseContext& context, LineLoop& loop, Kind kind, int fd, std::string key,
             std::function<bool()> signed_in, std::function<void()> released);
  ~LineCourse() override;

  int fd() const override { return fd_; }
  std::uint32_t events() const override;
  void ready(std::uint32_t events) override;
  void tick() override;
  Clock::time_point wake_at() const override;
  void stop() override;
  bool over() const override { return phase_ == Phase::Over && !busy_; }

 private:
  enum class Phase {
    Negotiating,  // telnet: the options settled
    Exchanging,   // SSH: key exchange, sign-in, pseudo-terminal and shell
    SigningIn,    // telnet: user id and password
    Opening,      // the caller's session opened on the host thread
    InSession,    // the dialog
    LastScreen,   // the questionnaire's end, until a key
    Draining,     // the last bytes go out
    Over,
  };

  void advance();
  void negotiating(Clock::time_point now);
  void exchanging(Clock::time_point now);
  void signing_in(Clock::time_point now);
  void opened(std::uint32_t user);
  void in_session(Clock::time_point now);
  // Under the session's lock: the view up to date with the session and the
  // line; false when there is no dialog left to show.
  bool prepare(web::Session& s);
  void finish();
  void dropped();
  void drain(Clock::time_point now);
  // Runs `work` on the hand-over, then `then` on this loop.
  void hand_over(std::function<void()> work, std::function<void()> then);

  void put(std::string_view bytes);
  bool output_waits() const;
  std::string typed();
  TerminalTraits traits() const;
  bool line_dropped() const;
  const char* kind_name() const;

  CourseContext& context_;
  LineLoop& loop_;
  Kind kind_;
  int fd_;
  std::string key_;
  std::function<bool()> signed_in_;
  std::function<void()> released_;
  std::unique_ptr<TelnetLine> telnet_;
  std::unique_ptr<SshLine> ssh_;
  Phase phase_;
  bool busy_ = false;  // work is out on the hand-over
  bool stopping_ = false;
  Clock::time_point deadline_;  // of the sign-in
  Clock::time_point phase_until_;
  Clock::time_point next_check_;
  std::optional<Clock::time_point> waiting_since_;  // output the peer has not taken
  SignInSteps steps_;

  std::shared_ptr<web::Session> session_;
  TerminalTraits traits_;
  Clock::time_point last_key_;
  bool warned_ = false;
  bool dirty_ = true;
  bool bell_ = false;
};

}  // namespace ventarw::terminal
