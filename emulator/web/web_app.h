// The web front end's requests: the route table and what each route does with
// the caller's session. Work on slots goes to the host thread; everything a
// page shows comes from the copies kept in the session.
#pragma once

#include "emulator/web/caller_flow.h"
#include "emulator/web/host_thread.h"
#include "emulator/web/metrics_page.h"
#include "emulator/web/request_guard.h"
#include "emulator/web/secrets.h"
#include "emulator/web/serve.h"
#include "emulator/web/serve_counters.h"
#include "emulator/web/sessions.h"
#include "emulator/web/sign_in_check.h"

#include <optional>

namespace ventarw::web::http {
class Router;
struct Request;
struct Response;
}  // namespace ventarw::web::http

namespace ventarw::web {

struct AppContext {
  const ServeOptions& options;
  HostThread& host_thread;
  CallerFlow& flow;          // host thread only
  Store& store;              // host thread only
  PasswordLookup passwords;  // host thread only
  std::uint32_t open_user = 0;
  CodePage code_page;  // the board's, read when the server starts
  ServeCounters& counters;
};

class WebApp {
 public:
  explicit WebApp(AppContext context);

  void install(http::Router& server);

  // Sessions idle since before `cutoff` end as a sign-out would.
  void end_idle(SteadyTime cutoff);
  // Sessions whose caller has signed in on another node since end as a line
  // that drops; a session busy with a request is left to that request.
  void end_taken_over();
  void end_all();
  std::size_t session_count() const { return sessions_.size(); }

  using Handler = void (WebApp::*)(const http::Request&, http::Response&, Session*);

  // Terminal lines (emulator/terminal) share the web's sessions, sign-in
  // limits and log, so that a caller is on one line at a time whichever kind.
  //
  // One sign-in from a line; `address` is the limiter's key of the peer.
  SignInResult line_sign_in(const std::string& address, std::string_view user, std::string_view password);
  struct LineSession {
    std::shared_ptr<Session> session;  // null when the table is full
    bool resumed = false;              // the session a dropped line of theirs left
  };
  // The caller's session for a line: the one their dropped line left, or a
  // new one run up to its first dialog (which ends any other of theirs).
  LineSession open_line_session(std::uint32_t user_id, SlotLine from);
  // With the session locked: closes its dialog with the view's answers, as
  // the web's form does; false (and nothing closed) when they do not fit.
  bool close_line_dialog(Session& session, const Answers& answers, std::uint16_t end_code);
  // With the session unlocked: takes it out and ends it (Cancel if a dialog waits).
  void end_line_session(const std::shared_ptr<Session>& session);
  void log_line(const std::string& line) const { log(line); }
  const CodePage& code_page() const { return context_.code_page; }
  ServeCounters& counters() const { return context_.counters; }
  // Callers present, by line (web, ssh, telnet).
  CallersByLine callers_by_line() const;

 private:
  void dispatch(Handler handler, unsigned needs, const http::Request& req, http::Response& res);

  void home(const http::Request& req, http::Response& res, Session* session);
  void sign_in_form(const http::Request& req, http::Response& res, Session* session);
  void sign_in(const http::Request& req, http::Response& res, Session* session);
  void show(const http::Request& req, http::Response& res, Session* session);
  void submit(const http::Request& req, http::Response& res, Session* session);
  void save_draft(const http::Request& req, http::Response& res, Session* session);
  void acknowledge(const http::Request& req, http::Response& res, Session* session);
  void restart(const http::Request& req, http::Response& res, Session* session);
  void sign_out(const http::Request& req, http::Response& res, Session* session);
  void asset(const http::Request& req, http::Response& res, Session* session);
  // The sysop's pages (sysop_routes.cpp).
  bool sysop(const Session* session);
  void sysop_list(const http::Request& req, http::Response& res, Session* session);
  void sysop_application(const http::Request& req, http::Response& res, Session* session);
  void sysop_summary(const http::Request& req, http::Response& res, Session* session);
  void sysop_export(const http::Request& req, http::Response& res, Session* session);
  void sysop_delete_form(const http::Request& req, http::Response& res, Session* session);
  void sysop_delete(const http::Request& req, http::Response& res, Session* session);
  void health(const http::Request& req, http::Response& res, Session* session);

  // A new session with its slot run up to the first dialog; sets the cookie
  // (the Secure one when the caller came over TLS).
  bool open_session(std::uint32_t user_id, bool tls, http::Response& res);
  bool over_tls(const http::Request& req) const;
  void arrive(Session& session);
  // On the host thread: the session's dialog closed with the answers.
  Outcome close_dialog(Session& session, const Answers& answers, std::uint16_t end_code);
  void end(Session& session, EndCause why = EndCause::Left);
  // The session's row in the sessions table: written when the session
  // begins (false when it cannot be), looked at before each request (a row
  // that cannot be read counts as still the session's).
  bool claim(Session& session);
  bool still_claimed(const Session& session);
  void take(Session& session, Outcome outcome);
  void count(const SignInResult& result);
  void count_end(Session& session, bool cancelled);
  void log(const std::string& line) const;

  AppContext context_;
  mutable std::mutex log_mutex_;
  SessionTable sessions_;
  RequestGuard guard_;
  // None under --open, where no password is checked: its decoy hash would
  // take 64 MiB for nothing.
  std::optional<SignInCheck> sign_ins_;
  TokenSigner signer_;
  SessionClaims* claims_;  // null under --open, or when this node alone decides
  std::string node_;       // this node's name in the sessions table
};

}  // namespace ventarw::web
