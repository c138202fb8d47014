// A connection's phases, each a step run whenever the socket, the clock or
// a hand-over's answer has something for it. The caller's session keeps the
// blocking path's rules: the session's lock is taken only when it is free
// (else tried again soon), keys go to the view, a closing goes to the host
// thread, and the screen is drawn only when the peer has taken the last one.
#include "emulator/terminal/line_course.h"

#include "emulator/terminal/hand_over.h"
#include "emulator/terminal/kept_view.h"
#include "emulator/terminal/session_texts.h"
#include "emulator/terminal/ssh_line.h"
#include "emulator/terminal/telnet_line.h"
#include "emulator/terminal/terminal_session.h"
#include "emulator/web/sign_in_check.h"
#include "emulator/web/web_app.h"

#include <sys/epoll.h>
#include <sys/socket.h>

#include <algorithm>

namespace ventarw::terminal {

namespace {

// How long a telnet client has to say what its terminal is.
constexpr std::chrono::milliseconds kNegotiation{1500};
// How often a line looks whether its session ended elsewhere.
constexpr std::chrono::milliseconds kCheck{250};
// A session's lock held elsewhere is tried again after this.
constexpr std::chrono::milliseconds kRetry{5};
// How long the last screen waits for a key before the line closes.
constexpr std::chrono::seconds kLastScreen{60};
// Bounds output left untaken in advance() and the whole Draining phase, and is handed to
// TelnetLine as one of its limits.
constexpr std::chrono::seconds kWriteDeadline{10};

// Names the caller for the log by number only; an id that did not parse is described, not quoted.
std::string refused_who(const web::SignInResult& result) {
  return result.user ? "user " + std::to_string(*result.user) : std::string("a user id that is no number");
}

}  // namespace

// Sets the line's first phase. deadline_ is fixed here for the whole sign-in, so neither
// negotiation nor a retry extends it. An SSH line that fails to start is Over from the beginning.
LineCourse::LineCourse(CourseContext& context, LineLoop& loop, Kind kind, int fd, std::string key,
                       std::function<bool()> signed_in, std::function<void()> released)
    : context_(context),
      loop_(loop),
      kind_(kind),
      fd_(fd),
      key_(std::move(key)),
      signed_in_(std::move(signed_in)),
      released_(std::move(released)) {
  const auto now = Clock::now();
  deadline_ = now + context_.options.sign_in_deadline;
  next_check_ = now + kCheck;
  if (kind_ == Kind::Telnet) {
    telnet_ = std::make_unique<TelnetLine>(
        fd, TelnetLimits{context_.options.bytes_per_second, context_.options.byte_burst, kWriteDeadline});
    telnet_->loop_driven();
    telnet_->offer();
    telnet_->send_ready();
    phase_ = Phase::Negotiating;
    phase_until_ = now + kNegotiation;
  } else {
    ssh_ = std::make_unique<SshLine>(fd, *context_.keys,
                                     SshLimits{context_.options.bytes_per_second, context_.options.byte_burst});
    phase_ = ssh_->start() ? Phase::Exchanging : Phase::Over;
  }
}

// The protocol objects go first, so released_ runs when neither of them exists any more.
LineCourse::~LineCourse() {
  telnet_.reset();
  ssh_.reset();
  released_();
}

std::uint32_t LineCourse::events() const {
  if (phase_ == Phase::Over) return 0;
  std::uint32_t events = 0;
  if (telnet_) {
    if (telnet_->output_waits()) events |= EPOLLOUT;
    // With the read budget spent, EPOLLIN is not asked for, as unread bytes would wake the loop
    // again and again; wake_at() brings the line back once it may read.
    if (telnet_->may_read()) events |= EPOLLIN;
  } else {
    events |= ssh_->wanted();
    if (ssh_->may_read()) events |= EPOLLIN;
  }
  return events;
}

void LineCourse::ready(std::uint32_t events) {
  if (phase_ == Phase::Over) return;
  if (telnet_) {
    if ((events & EPOLLOUT) != 0) telnet_->send_ready();
    if ((events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0) {
      // A socket that hung up while the budget is spent would wake the loop
      // for ever: it is read (and found closed) whatever the budget.
      if (!telnet_->may_read() && (events & (EPOLLHUP | EPOLLERR)) == 0) return advance();
      // With the budget spent, only a hang-up or an error gets this far, and the line is told of
      // it without a read.
      if (telnet_->may_read())
        telnet_->receive_ready();
      else
        telnet_->hang_up();
    }
  } else {
    if ((events & EPOLLOUT) != 0) ssh_->flush();
    // Everything except writability goes to ready(), so a hang-up or an error reaches the SSH line
    // too.
    if ((events & ~static_cast<std::uint32_t>(EPOLLOUT)) != 0) ssh_->ready();
  }
  advance();
}

void LineCourse::tick() {
  const auto now = Clock::now();
  // Set before advance(), because in_session() may pull next_check_ nearer to retry a held lock;
  // set afterwards, it would overwrite that.
  next_check_ = now + kCheck;
  if (telnet_) telnet_->send_ready();
  advance();
}

// The earliest moment at which something is due, starting from the regular check. Opening has no
// limit of its own and relies on that check alone.
LoopClient::Clock::time_point LineCourse::wake_at() const {
  auto at = next_check_;
  switch (phase_) {
    case Phase::Negotiating:
    case Phase::LastScreen:
    case Phase::Draining:
      at = std::min(at, phase_until_);
      break;
    case Phase::Exchanging:
    case Phase::SigningIn:
      at = std::min(at, deadline_);
      break;
    case Phase::InSession: {
      // With an idle time of 600 s and a lead of 60 s, say, the line wakes 540 s after the last
      // key to warn, then at 600 s to end the session.
      const auto end = last_key_ + context_.idle;
      at = std::min(at, warned_ ? end : end - idle_warning_lead(context_.idle));
      break;
    }
    default:
      break;
  }
  // A spent budget: the socket is looked at again once it refills.
  if (telnet_ && !telnet_->may_read()) at = std::min(at, telnet_->readable_at());
  if (ssh_ && !ssh_->may_read()) at = std::min(at, ssh_->readable_at());
  return at;
}

// A second call does nothing. In a session the socket stays open here, because in_session() still
// has a farewell to write. While a hand-over is out, advance() returns at once and stopping_ is
// acted on after the answer.
void LineCourse::stop() {
  if (stopping_) return;
  stopping_ = true;
  // As the threads' server did: the socket shut down, so that no wait of the protocol outlasts the server.
  if (phase_ != Phase::InSession) ::shutdown(fd_, SHUT_RDWR);
  advance();
}

// Runs `work` on a HandOver thread and `then` back on the loop. Both hold a bare `this`, so the
// course must outlive the posted answer. busy_ keeps advance() from starting another step
// meanwhile, and is cleared before `then` so that the closing advance() acts on the phase `then`
// has set.
void LineCourse::hand_over(std::function<void()> work, std::function<void()> then) {
  busy_ = true;
  context_.hand_over.give([this, work = std::move(work), then = std::move(then)]() mutable {
    work();
    loop_.post([this, then = std::move(then)] {
      busy_ = false;
      then();
      advance();
    });
  });
}

// One pass of the state machine: first output that is stuck, then a dropped line, then the step of
// the current phase. It may be called at any time, as it does nothing while a hand-over is out or
// once the line is Over.
void LineCourse::advance() {
  if (busy_ || phase_ == Phase::Over) return;
  const auto now = Clock::now();
  // Output the peer leaves untaken for the write deadline drops the line.
  if (output_waits()) {
    // The time runs from the first pass that found output waiting; later passes leave it alone
    // until one finds nothing waiting.
    if (!waiting_since_) waiting_since_ = now;
    if (now - *waiting_since_ >= kWriteDeadline) {
      ::shutdown(fd_, SHUT_RDWR);
      // The shut socket is read at once, so that the line can notice its end before the check
      // below.
      if (telnet_) telnet_->receive_ready();
      if (ssh_) ssh_->ready();
    }
  } else {
    waiting_since_.reset();
  }
  // Draining is left out because drain() checks for a dropped line itself.
  if (line_dropped() && phase_ != Phase::Draining) return dropped();
  switch (phase_) {
    case Phase::Negotiating:
      return negotiating(now);
    case Phase::Exchanging:
      return exchanging(now);
    case Phase::SigningIn:
      return signing_in(now);
    case Phase::InSession:
      return in_session(now);
    case Phase::LastScreen:
      // A stop, the time limit or any key ends the wait. The key is used up here and has no other
      // meaning.
      if (stopping_ || now >= phase_until_ || !typed().empty()) {
        put("\r\n");
        phase_ = Phase::Draining;
        phase_until_ = now + kWriteDeadline;
        return advance();
      }
      return;
    case Phase::Draining:
      return drain(now);
    default:
      return;
  }
}

void LineCourse::negotiating(Clock::time_point now) {
  if (stopping_) {
    phase_ = Phase::Over;
    return;
  }
  // A terminal that settles early goes on at once; one that stays silent goes on when the
  // negotiation time is over.
  if (!telnet_->settled() && now < phase_until_) return;
  // What the caller typed while the options were settled is no key.
  typed();
  phase_ = Phase::SigningIn;
  put(steps_.begin());
  signing_in(now);
}

void LineCourse::signing_in(Clock::time_point now) {
  if (stopping_) {
    phase_ = Phase::Over;
    return;
  }
  if (steps_.state() == SignInSteps::State::Typing) {
    // The deadline is looked at before the keys, so input arriving too late is not fed. Whatever
    // state late() or feed() leaves is handled by the switch below in the same pass.
    if (now >= deadline_) {
      put(steps_.late());
    } else if (std::string keys = typed(); !keys.empty()) {
      put(steps_.feed(keys));
    }
  }
  switch (steps_.state()) {
    case SignInSteps::State::Judging: {
      auto result = std::make_shared<web::SignInResult>();
      // User and password are copied into the work, so the worker never touches steps_. The shared
      // result is written by the worker and read only in the answer; the advance() after it comes
      // back here to act on the verdict.
      hand_over(
          [this, result, user = steps_.user(), password = steps_.password()] {
            *result = context_.app.line_sign_in(key_, user, password);
            if (result->kind != web::SignInResult::Kind::Accepted)
              context_.app.log_line("sign-in refused for " + refused_who(*result) + " from " + key_ + " on telnet");
          },
          [this, result] { put(steps_.judged(*result)); });
      return;
    }
    case SignInSteps::State::Accepted:
      return opened(*steps_.accepted());
    case SignInSteps::State::Over:
      phase_ = Phase::Draining;
      phase_until_ = now + kWriteDeadline;
      return drain(now);
    default:
      return;
  }
}

void LineCourse::exchanging(Clock::time_point now) {
  // Time and the number of tries both end the connection without a text to the caller.
  if (stopping_ || now >= deadline_ || ssh_->tries_spent()) {
    phase_ = Phase::Over;
    return;
  }
  // Each request is judged by a worker and answered through judged(): `user` stays empty on a
  // refusal, so the SSH line gets its answer either way.
  if (std::optional<SshLine::Asked> asked = ssh_->asked()) {
    auto user = std::make_shared<std::optional<std::uint32_t>>();
    hand_over(
        [this, user, asked = std::move(*asked)] {
          const web::SignInResult result = context_.app.line_sign_in(key_, asked.user, asked.password);
          if (result.kind == web::SignInResult::Kind::Accepted) {
            *user = result.user;
            return;
          }
          context_.app.log_line(
              "sign-in refused for " + refused_who(result) + " from " + key_ + " on SSH" +
              (result.kind == web::SignInResult::Kind::Refused ? ": " + web::refusal_text(result) : ""));
        },
        [this, user] { ssh_->judged(*user); });
    return;
  }
  if (!ssh_->opened()) return;
  // Keys that came before the session opened are thrown away, so they cannot act on the dialog.
  typed();
  opened(*ssh_->user());
}

// Joins both kinds of line: from here on, telnet and SSH callers take the same path. If
// signed_in_() says no, the line ends before any session is opened.
void LineCourse::opened(std::uint32_t user) {
  if (!signed_in_()) {
    phase_ = Phase::Over;
    return;
  }
  phase_ = Phase::Opening;
  // The outer pointer is shared by the worker and the answer; the inner one stays null when no
  // session was given, which the answer turns into the "too many callers" text.
  auto session = std::make_shared<std::shared_ptr<web::Session>>();
  const TerminalTraits now_traits = traits();
  hand_over(
      [this, user, session, now_traits] {
        const web::WebApp::LineSession opened =
            context_.app.open_line_session(user, kind_ == Kind::Ssh ? SlotLine::Ssh : SlotLine::Telnet);
        if (!opened.session) return;
        context_.app.log_line("caller " + std::to_string(user) + " came in over " + kind_name() +
                              (opened.resumed ? ", back at their dialog" : ""));
        web::Session& s = *opened.session;
        // A kept view is drawn whole on the caller's new screen.
        std::lock_guard lock(s.mutex);
        // Only the size is updated. The kept charset is left as it was, so that prepare() can
        // compare it and rebuild a view drawn for another one.
        if (s.view) {
          s.view->view.resize(now_traits.columns, now_traits.rows);
          s.view->traits.columns = now_traits.columns;
          s.view->traits.rows = now_traits.rows;
        }
        *session = opened.session;
      },
      [this, session, now_traits] {
        if (!*session) {
          put("\r\nToo many callers are here at once. Try again later.\r\n");
          phase_ = Phase::Draining;
          phase_until_ = Clock::now() + kWriteDeadline;
          return;
        }
        session_ = std::move(*session);
        // The size the view was fitted to, not the present one: if the window changed during the
        // hand-over, prepare() sees the difference and resizes.
        traits_ = now_traits;
        last_key_ = Clock::now();
        phase_ = Phase::InSession;
        dirty_ = true;
      });
}

// Brings the view up to date with the session; the caller holds s.mutex. False means there is
// neither a view nor a dialog to build one from, which in_session() takes as the end.
bool LineCourse::prepare(web::Session& s) {
  const TerminalTraits now = traits();
  if (s.view && s.view->traits.charset != now.charset) s.view.reset();  // drawn for another kind of terminal
  if (!s.view && s.dialog) {
    s.view = std::make_shared<KeptView>(KeptView{TerminalView(*s.dialog, s.title, context_.app.code_page(), now), now});
    traits_ = now;
    dirty_ = true;
  }
  if (!s.view) return false;
  // Messages move into the view once and are cleared, so the next pass does not show them again.
  if (!s.messages.empty()) {
    s.view->view.show_messages(std::vector<ShownMessage>(s.messages.begin(), s.messages.end()));
    s.messages.clear();
    dirty_ = true;
  }
  // A window going from 80x24 to 120x40 differs from traits_ once: the view is resized, traits_
  // becomes 120x40, and later passes skip this. A view built just above already has the current
  // size.
  if (now.columns != traits_.columns || now.rows != traits_.rows) {
    s.view->view.resize(now.columns, now.rows);
    s.view->traits = now;
    traits_ = now;
    dirty_ = true;
  }
  return true;
}

void LineCourse::in_session(Clock::time_point now) {
  web::Session& s = *session_;
  if (stopping_) {
    put(last_screen(std::string(farewell(web::EndCause::Closing)) + "\r\n"));
    ::shutdown(fd_, SHUT_RDWR);
    phase_ = Phase::Over;
    return;
  }
  // The loop's thread must not block on a lock. When it is held, no keys have been taken yet, so
  // they are still there on the retry.
  std::unique_lock lock(s.mutex, std::try_to_lock);
  if (!lock) {
    next_check_ = std::min(next_check_, now + kRetry);
    return;
  }
  // Any key restarts the idle time and withdraws the warning, even when the session has ended or
  // has no view to receive it.
  if (std::string keys = typed(); !keys.empty()) {
    last_key_ = now;
    warned_ = false;
    dirty_ = true;
    s.last_seen = now;
    if (!s.ended && s.view && s.view->view.input(keys) == ViewResult::Closed) {
      // Copied while the lock is held, since the worker uses them after it has been let go.
      const Answers answers = s.view->view.answers();
      const std::uint16_t end_code = s.view->view.end_code();
      lock.unlock();
      // Answers that do not fit (the view's fault, never the caller's) keep the dialog open.
      hand_over(
          [this, answers, end_code] {
            web::Session& session = *session_;
            std::lock_guard held(session.mutex);
            // With the view gone, the next prepare() builds one for the session's next dialog or,
            // finding none, leads to finish().
            if (context_.app.close_line_dialog(session, answers, end_code)) session.view.reset();
          },
          [this] { dirty_ = true; });
      return;
    }
  }
  // The session was ended elsewhere, so it is not ended again here; only the farewell is left to
  // send.
  if (s.ended) {
    put(last_screen(std::string(farewell(s.end_cause)) + "\r\n"));
    phase_ = Phase::Draining;
    phase_until_ = now + kWriteDeadline;
    return;
  }
  if (!prepare(s)) {
    // finish() hands over work that takes this lock itself, so it is released first.
    lock.unlock();
    return finish();
  }
  const auto idle_for = now - last_key_;
  if (idle_for >= context_.idle) {
    lock.unlock();
    put(last_screen(std::string(farewell(web::EndCause::Idle)) + "\r\n"));
    hand_over([this] { context_.app.end_line_session(session_); },
              [this] {
                phase_ = Phase::Draining;
                phase_until_ = Clock::now() + kWriteDeadline;
              });
    return;
  }
  // The warning stands on the status line until the next key.
  if (!warned_ && idle_for >= context_.idle - idle_warning_lead(context_.idle)) {
    warned_ = true;
    bell_ = true;
    dirty_ = true;
    // Rounded up: with 59.8 s left the text says 60 s. The idle end was ruled out above, so the
    // figure is at least 1 s.
    s.view->view.warn(idle_warning(std::chrono::ceil<std::chrono::seconds>(context_.idle - idle_for)));
  }
  // dirty_ stays set while earlier output waits, so several changes become one later screen and a
  // slow peer gets the latest state, not a backlog.
  if (!dirty_ || output_waits()) return;
  std::string screen = s.view->view.render();
  if (bell_) screen += "\a";
  dirty_ = bell_ = false;
  lock.unlock();
  if (!screen.empty()) put(screen);
}

// Ends a session that has no dialog left. The closing text is made before end_line_session(), from
// the session as it still stands, and the lock is released between the two.
void LineCourse::finish() {
  auto text = std::make_shared<std::string>();
  const Charset charset = traits_.charset;
  hand_over(
      [this, text, charset] {
        {
          std::lock_guard lock(session_->mutex);
          *text = closing_text(context_.app, *session_, charset);
        }
        context_.app.end_line_session(session_);
      },
      [this, text] {
        put(last_screen(*text));
        phase_ = Phase::LastScreen;
        phase_until_ = Clock::now() + kLastScreen;
      });
}

// Only a session in progress needs marking: before it there is none, and by LastScreen finish()
// has already ended it. A line lost during Opening is noticed after the answer, when the phase is
// InSession, so it is handled here too.
void LineCourse::dropped() {
  if (phase_ != Phase::InSession && phase_ != Phase::LastScreen) {
    phase_ = Phase::Over;
    return;
  }
  const bool in_session = phase_ == Phase::InSession;
  // Over is set before the hand-over, so no further step runs on this line while the worker marks
  // the session.
  phase_ = Phase::Over;
  if (!in_session) return;
  hand_over(
      [this] {
        web::Session& s = *session_;
        std::lock_guard lock(s.mutex);
        s.on_line = false;
        s.last_seen = Clock::now();
        if (!s.ended)
          context_.app.log_line("caller " + std::to_string(s.user_id) + ": the " + kind_name() +
                                " line dropped; their dialog waits for them for the idle time");
      },
      [] {});
}

// Ends as soon as the output is taken, the line has dropped or the time is up. Once Over, events()
// asks for nothing more.
void LineCourse::drain(Clock::time_point now) {
  if (!output_waits() || line_dropped() || now >= phase_until_) phase_ = Phase::Over;
}

// The constructor creates exactly one of telnet_ and ssh_, so here and in the helpers below a null
// telnet_ means an SSH line.
void LineCourse::put(std::string_view bytes) {
  if (telnet_)
    telnet_->put(bytes);
  else
    ssh_->put(bytes);
}

bool LineCourse::output_waits() const { return telnet_ ? telnet_->output_waits() : ssh_->output_waits(); }
std::string LineCourse::typed() { return telnet_ ? telnet_->typed() : ssh_->typed(); }
TerminalTraits LineCourse::traits() const { return telnet_ ? telnet_->traits() : ssh_->traits(); }
bool LineCourse::line_dropped() const { return telnet_ ? telnet_->dropped() : ssh_->dropped(); }
const char* LineCourse::kind_name() const { return telnet_ ? "telnet" : "SSH"; }

}  // namespace ventarw::terminal
