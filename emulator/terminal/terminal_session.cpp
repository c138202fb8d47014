// The caller's loop. The session's lock is held while the view is read or
// changed and while a closing runs on the host thread, never while the line
// waits for the caller or the network takes bytes.
#include "emulator/terminal/terminal_session.h"

#include "emulator/terminal/charset.h"
#include "emulator/terminal/kept_view.h"
#include "emulator/terminal/line_texts.h"
#include "emulator/terminal/session_texts.h"
#include "emulator/web/web_app.h"

namespace ventarw::terminal {

namespace {

constexpr std::chrono::milliseconds kPoll{250};
// How long the last screen waits for a key before the line closes.
constexpr std::chrono::seconds kLastScreen{60};

using Clock = std::chrono::steady_clock;

class CallerLoop {
 public:
  CallerLoop(web::WebApp& app, LineIo& line, std::shared_ptr<web::Session> session, std::chrono::seconds idle,
             const std::atomic<bool>& stopping)
      : app_(app), line_(line), session_(std::move(session)), idle_(idle), stopping_(stopping) {}

  void run();

 private:
  // Under the lock: the view up to date with the session and the line.
  // False when there is no dialog left to show.
  bool prepare(web::Session& s);
  void finish();
  void dropped();

  web::WebApp& app_;
  LineIo& line_;
  std::shared_ptr<web::Session> session_;
  std::chrono::seconds idle_;
  const std::atomic<bool>& stopping_;
  TerminalTraits traits_;
};

bool CallerLoop::prepare(web::Session& s) {
  const TerminalTraits now = line_.traits();
  if (s.view && s.view->traits.charset != now.charset) s.view.reset();  // drawn for another kind of terminal
  if (!s.view && s.dialog) {
    s.view = std::make_shared<KeptView>(KeptView{TerminalView(*s.dialog, s.title, app_.code_page(), now), now});
    traits_ = now;
  }
  if (!s.view) return false;
  if (!s.messages.empty()) {
    s.view->view.show_messages(std::vector<ShownMessage>(s.messages.begin(), s.messages.end()));
    s.messages.clear();
  }
  if (now.columns != traits_.columns || now.rows != traits_.rows) {
    s.view->view.resize(now.columns, now.rows);
    s.view->traits = now;
    traits_ = now;
  }
  return true;
}

void CallerLoop::run() {
  web::Session& s = *session_;
  {
    // A kept view is drawn whole on the caller's new screen.
    std::lock_guard lock(s.mutex);
    traits_ = line_.traits();
    if (s.view) {
      s.view->view.resize(traits_.columns, traits_.rows);
      s.view->traits.columns = traits_.columns;
      s.view->traits.rows = traits_.rows;
    }
  }
  Clock::time_point last_key = Clock::now();
  const std::chrono::seconds lead = idle_warning_lead(idle_);
  bool warned = false;
  while (!stopping_) {
    const auto idle_for = Clock::now() - last_key;
    std::string screen;
    {
      std::lock_guard lock(s.mutex);
      if (s.ended) {
        line_.write(last_screen(std::string(farewell(s.end_cause)) + "\r\n"));
        return;
      }
      if (!prepare(s)) break;
      if (idle_for < idle_) {
        // The warning stands on the status line until the next key.
        const bool warn = !warned && idle_for >= idle_ - lead;
        if (warn) {
          warned = true;
          s.view->view.warn(idle_warning(std::chrono::ceil<std::chrono::seconds>(idle_ - idle_for)));
        }
        screen = s.view->view.render() + (warn ? "\a" : "");
      }
    }
    if (idle_for >= idle_) {
      line_.write(last_screen(std::string(farewell(web::EndCause::Idle)) + "\r\n"));
      app_.end_line_session(session_);
      return;
    }
    if (!screen.empty() && !line_.write(screen)) return dropped();
    const std::optional<std::string> typed = line_.read(kPoll);
    if (!typed) return dropped();
    if (typed->empty()) continue;
    last_key = Clock::now();
    warned = false;
    std::lock_guard lock(s.mutex);
    s.last_seen = last_key;
    if (s.ended || !s.view) continue;
    if (s.view->view.input(*typed) != ViewResult::Closed) continue;
    const Answers answers = s.view->view.answers();
    const std::uint16_t end_code = s.view->view.end_code();
    // Answers that do not fit (the view's fault, never the caller's) keep the dialog open.
    if (app_.close_line_dialog(s, answers, end_code)) s.view.reset();
  }
  if (stopping_) {
    line_.write(last_screen(std::string(farewell(web::EndCause::Closing)) + "\r\n"));
    return;
  }
  finish();
}

void CallerLoop::finish() {
  web::Session& s = *session_;
  std::string text;
  {
    std::lock_guard lock(s.mutex);
    text = closing_text(app_, s, traits_.charset);
  }
  app_.end_line_session(session_);
  if (!line_.write(last_screen(text))) return;
  const auto until = Clock::now() + kLastScreen;
  while (!stopping_ && Clock::now() < until) {
    const std::optional<std::string> typed = line_.read(kPoll);
    if (!typed || !typed->empty()) break;
  }
  line_.write("\r\n");
}

void CallerLoop::dropped() {
  web::Session& s = *session_;
  std::lock_guard lock(s.mutex);
  s.on_line = false;
  s.last_seen = Clock::now();
  if (!s.ended)
    app_.log_line("caller " + std::to_string(s.user_id) + ": the " + line_.kind() +
                  " line dropped; their dialog waits for them for the idle time");
}

}  // namespace

std::chrono::seconds idle_warning_lead(std::chrono::seconds idle) {
  return std::min<std::chrono::seconds>(std::chrono::seconds{60}, idle);
}

void serve_caller(web::WebApp& app, LineIo& line, std::uint32_t user_id, std::chrono::seconds idle,
                  const std::atomic<bool>& stopping, SlotLine from) {
  const web::WebApp::LineSession opened = app.open_line_session(user_id, from);
  if (!opened.session) {
    line.write("\r\nToo many callers are here at once. Try again later.\r\n");
    return;
  }
  app.log_line("caller " + std::to_string(user_id) + " came in over " + line.kind() +
               (opened.resumed ? ", back at their dialog" : ""));
  CallerLoop(app, line, opened.session, idle, stopping).run();
}

}  // namespace ventarw::terminal
