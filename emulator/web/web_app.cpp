// Routes and their handlers. Each request of a session runs with that
// session locked, so a double click or a resent form waits for the first
// and then finds its dialog token spent: the answers are written once.
#include "emulator/web/web_app.h"

#include "emulator/web/health_check.h"

#include "emulator/core/shown_text.h"
#include "emulator/web/assets.h"
#include "emulator/web/device_cookie.h"
#include "emulator/web/dialog_form.h"
#include "emulator/web/dialog_page.h"
#include "emulator/web/health_check.h"
#include "emulator/web/pages.h"

#include "emulator/web/http/multipart.h"
#include "emulator/web/http/router.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ostream>
#include <set>

namespace ventarw::web {

namespace {

// Columns: a cookie's name over plain HTTP, and over TLS (behind a trusted
// proxy that says so). `__Host-` makes the browser keep the cookie only when
// it is set Secure, with Path=/ and no Domain: no plain-HTTP page of the
// host and no sibling domain can set one. Each name is read only in its
// own setting, so a cookie planted over plain HTTP counts for nothing over TLS.
struct CookieName {
  const char* plain;
  const char* tls;
};
constexpr CookieName kSessionCookie{"ventarw_session", "__Host-ventarw_session"};
constexpr CookieName kSignInCookie{"ventarw_signin", "__Host-ventarw_signin"};
constexpr CookieName kDeviceCookie{"ventarw_device", "__Host-ventarw_device"};
constexpr const char* kTokenField = "token";
constexpr const char* kDialogField = "dialog";
constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kWrongSignIn = "The user id or password is wrong.";

// What a route needs before its handler runs.
enum Needs : unsigned {
  kNothing = 0,
  kSession = 1,  // a live session; without one the caller is sent to sign in
  kToken = 2,    // a form post carrying the session's form token
  kSysop = 4,    // a sysop's session (sysops.h); anyone else, signed in or not, gets 404 as for no page
};

std::string cookie_value(const http::Request& req, const CookieName& cookie, bool tls) {
  const std::string_view name = tls ? cookie.tls : cookie.plain;
  const std::string header = req.get_header_value("Cookie");
  std::string_view rest = header;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find(';'), rest.size());
    std::string_view pair = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    while (pair.starts_with(' ')) pair.remove_prefix(1);
    const std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos && pair.substr(0, eq) == name) return std::string(pair.substr(eq + 1));
  }
  return "";
}

std::string cookie(const CookieName& name, bool tls, const std::string& value, bool clear = false) {
  return std::string(tls ? name.tls : name.plain) + "=" + value + "; Path=/; HttpOnly; SameSite=Strict" +
         (tls ? "; Secure" : "") + (clear ? "; Max-Age=0" : "");
}

// The device cookie is kept by the browser across sessions, for as long as it is good.
std::string device_cookie(bool tls, const std::string& value) {
  const auto lifetime = std::chrono::duration_cast<std::chrono::seconds>(DeviceCookies::kLifetime);
  return cookie(kDeviceCookie, tls, value) + "; Max-Age=" + std::to_string(lifetime.count());
}

// The parts of a multipart form; parts that carry a file name are not ours.
FormFields form_of(const http::Request& req) { return http::form_fields(req); }

std::string field(const FormFields& fields, const char* name) {
  auto it = fields.find(name);
  return it == fields.end() ? "" : it->second;
}

void html(http::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body, kHtml);
}

void see_other(http::Response& res, const char* where) {
  res.status = 303;
  res.set_header("Location", where);
}

void refuse(http::Response& res, int status, const std::string& title, const std::string& text) {
  html(res, status, notice_page(title, text, "/", "Back to the start"));
}

std::vector<std::string> header_lines(const http::Request& req, const char* name) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < req.get_header_value_count(name); ++i) lines.push_back(req.get_header_value(name, i));
  return lines;
}

// What the request guard and the limiter read of a request.
RequestFacts facts_of(const http::Request& req) {
  return RequestFacts{req.method,
                      req.local_port,
                      req.get_header_value("Host"),
                      req.get_header_value("Origin"),
                      req.get_header_value("Sec-Fetch-Site"),
                      req.get_header_value("X-Forwarded-Host"),
                      Peer{req.remote_addr, header_lines(req, "X-Forwarded-For"), header_lines(req, "Forwarded"),
                           header_lines(req, "X-Forwarded-Proto")}};
}

TrustedProxies trusted_proxies(const ServeOptions& options) {
  try {
    return TrustedProxies(options.trusted_proxies);
  } catch (const std::invalid_argument& e) {
    throw ServeError(std::string("--trusted-proxy: ") + e.what());
  }
}

// This node among the others over the database: the machine, the process,
// and a random part, since two machines (or containers) may share both.
std::string node_name() {
  std::array<char, 256> host{};
  if (gethostname(host.data(), host.size() - 1) != 0) host[0] = '\0';
  return std::string(host.data()) + ":" + std::to_string(getpid()) + ":" + random_token().substr(0, 8);
}

bool is_spent(const Session& s, const std::string& token) {
  return std::any_of(s.spent.begin(), s.spent.end(), [&](const std::string& t) { return same_token(t, token); });
}

}  // namespace

WebApp::WebApp(AppContext context)
    : context_(std::move(context)),
      // Under --open every session is the one user's, so each is a line of its own.
      sessions_(context_.options.max_sessions, !context_.options.open),
      guard_(context_.options.open, trusted_proxies(context_.options)),
      claims_(context_.options.open ? nullptr : context_.options.claims),
      node_(node_name()) {
  if (!context_.options.open) sign_ins_.emplace();
}

void WebApp::log(const std::string& line) const {
  if (context_.options.log == nullptr) return;
  std::lock_guard lock(log_mutex_);
  // Lines quote scripts and what callers sent: escaped, no text can end a
  // line early or drive the operator's terminal.
  *context_.options.log << "ventarw: " << escaped(line) << std::endl;
}

void WebApp::install(http::Router& server) {
  // Columns: method, path (a pattern), handler, what it needs.
  struct Route {
    const char* method;
    const char* path;
    Handler handler;
    unsigned needs;
  };
  static constexpr Route kRoutes[] = {
      // clang-format off
      {"GET",  "/",                   &WebApp::home,         kNothing},
      {"GET",  "/signin",             &WebApp::sign_in_form, kNothing},
      {"POST", "/signin",             &WebApp::sign_in,      kNothing},
      {"GET",  "/dialog",             &WebApp::show,         kSession},
      {"POST", "/dialog",             &WebApp::submit,       kSession | kToken},
      {"POST", "/dialog/draft",       &WebApp::save_draft,   kSession | kToken},
      {"POST", "/message",            &WebApp::acknowledge,  kSession | kToken},
      {"POST", "/restart",            &WebApp::restart,      kSession | kToken},
      {"POST", "/signout",            &WebApp::sign_out,     kSession | kToken},
      {"GET",  "/static/([a-z.]+)",   &WebApp::asset,        kNothing},
      {"GET",  "/sysop",                         &WebApp::sysop_list,        kSysop},
      {"GET",  "/sysop/application/([0-9]{1,18})", &WebApp::sysop_application, kSysop},
      {"GET",  "/sysop/summary",                 &WebApp::sysop_summary,     kSysop},
      {"GET",  "/sysop/export\\.(csv|json)",      &WebApp::sysop_export,      kSysop},
      {"GET",  "/sysop/user/([0-9]{1,10})/delete", &WebApp::sysop_delete_form, kSysop},
      {"POST", "/sysop/user/([0-9]{1,10})/delete", &WebApp::sysop_delete,      kSysop | kToken},
      {"GET",  "/healthz",            &WebApp::health,       kNothing},
      // clang-format on
  };
  for (const Route& route : kRoutes) {
    // Under --open nobody signs in, so nobody is a sysop: the pages are not there.
    if ((route.needs & kSysop) && context_.options.open) continue;
    auto handler = [this, route](const http::Request& req, http::Response& res) {
      dispatch(route.handler, route.needs, req, res);
    };
    if (std::string_view(route.method) == "GET")
      server.get(route.path, handler);
    else
      server.post(route.path, handler);
  }
}

void WebApp::dispatch(Handler handler, unsigned needs, const http::Request& req, http::Response& res) {
  if (const std::optional<std::string> why = guard_.refusal(facts_of(req))) return refuse(res, 403, "Refused", *why);
  std::shared_ptr<Session> session = sessions_.find(cookie_value(req, kSessionCookie, over_tls(req)));
  std::unique_lock<std::mutex> lock;
  if (session) {
    lock = std::unique_lock(session->mutex);
    if (session->ended) {
      lock.unlock();
      session.reset();
    }
  }
  if (session && !still_claimed(*session)) {
    // Signed in on another node since: this session ends as a line that drops.
    log("caller " + std::to_string(session->user_id) + " signed in on another node; the session here ends");
    sessions_.remove(session->id);
    end(*session, EndCause::SignedInAgain);
    lock.unlock();
    session.reset();
  }
  if (session) session->last_seen = std::chrono::steady_clock::now();
  if ((needs & kSysop) && !sysop(session.get())) {
    res.status = 404;  // the same answer as a path no route takes
    return;
  }
  if ((needs & kSession) && !session) {
    if (req.method == "GET")
      see_other(res, "/");
    else
      refuse(res, 403, "Session ended", "This session has ended, and nothing was sent. Start again.");
    return;
  }
  if ((needs & kToken) && !same_token(field(form_of(req), kTokenField), session->form_token)) {
    refuse(res, 403, "Refused", "This form did not come from this session's page.");
    return;
  }
  (this->*handler)(req, res, session.get());
}

bool WebApp::over_tls(const http::Request& req) const { return guard_.over_tls(facts_of(req)); }

bool WebApp::open_session(std::uint32_t user_id, bool tls, http::Response& res) {
  auto [session, displaced] = sessions_.create(user_id, std::chrono::steady_clock::now());
  if (displaced) {
    // Signed in again: the earlier session ends as a line that drops.
    std::lock_guard lock(displaced->mutex);
    log("caller " + std::to_string(user_id) + " signed in again; the earlier session ends");
    end(*displaced, EndCause::SignedInAgain);
  }
  if (!session) {
    ServeCounters::add(context_.counters.refused_caps);
    refuse(res, 503, "Busy", "Too many callers are here at once. Try again later.");
    return false;
  }
  std::lock_guard lock(session->mutex);
  // A later sign-in of the same user may have ended this one already.
  if (session->ended) {
    see_other(res, "/");
    return false;
  }
  if (!claim(*session)) {
    sessions_.remove(session->id);
    session->ended = true;
    refuse(res, 503, "Busy", "The board cannot take a sign-in now. Try again later.");
    return false;
  }
  arrive(*session);
  res.set_header("Set-Cookie", cookie(kSessionCookie, tls, session->id));
  see_other(res, "/dialog");
  return true;
}

void WebApp::arrive(Session& s) {
  // The slot's number is read on the host thread; the line is made here, off it.
  std::optional<std::uint16_t> number;
  s.arrived = std::chrono::steady_clock::now();
  Outcome outcome = context_.host_thread.request(
      context_.flow,
      [&] {
        Outcome o = context_.flow.arrive(s.line, s.user_id, s.from);
        if (s.line.slot != nullptr) number = s.line.slot->number;
        return o;
      },
      [&](Outcome& o, const std::string& why) {
        number.reset();
        o = context_.flow.lost(s.line, std::move(o), why);
      });
  if (number) log("caller " + std::to_string(s.user_id) + " arrived in slot " + std::to_string(*number));
  take(s, std::move(outcome));
}

void WebApp::take(Session& s, Outcome outcome) {
  const CodePage& page = context_.code_page;
  for (ShownMessage& message : outcome.messages) {
    log("message box \"" + page.decode(message.caption) + "\" for caller " + std::to_string(s.user_id) + ": " +
        page.decode(message.text));
    s.messages.push_back(std::move(message));
  }
  s.dialog = std::move(outcome.dialog);
  s.dialog_token = s.dialog ? random_token() : "";
  s.draft.clear();
  s.refused.clear();
  if (!outcome.title.empty()) s.title = outcome.title;
  s.error = outcome.error;
  if (outcome.answered_before) {
    s.answered_before = true;
    log("caller " + std::to_string(s.user_id) + " has answered the questionnaire already (ONCEPERCALLER)");
  }
  if (!s.error.empty()) log("caller " + std::to_string(s.user_id) + ": " + s.error);
  // The sysop hears what went wrong; the caller only that it did.
  for (const Report& report : outcome.reports) {
    log("caller " + std::to_string(s.user_id) + ": " + report_text(report));
    if (verdict_of(report.kind) != Verdict::Done) s.incomplete = true;
  }
  if (outcome.finished && !outcome.answered_before) count_end(s, s.dialogs_closed > 0 && s.last_end_code != kEndOk);
}

Outcome WebApp::close_dialog(Session& s, const Answers& answers, std::uint16_t end_code) {
  bool kept = true;
  Outcome outcome = context_.host_thread.request(
      context_.flow, [&] { return context_.flow.close_dialog(s.line, answers, end_code); },
      [&](Outcome& o, const std::string& why) {
        kept = false;
        o = context_.flow.lost(s.line, std::move(o), why);
      });
  // An OK keeps its answer set in the change just committed.
  if (kept && end_code == kEndOk && outcome.error.empty()) ServeCounters::add(context_.counters.answer_sets);
  return outcome;
}

void WebApp::end(Session& s, EndCause why) {
  if (s.ended) return;
  s.ended = true;
  s.end_cause = why;
  const bool waiting = s.dialog.has_value();
  // The line changes only on the host thread and only while its session is
  // locked, as it is here: a slot already closed needs no turn there.
  if (s.line.slot != nullptr) context_.host_thread.request(context_.flow, [&] { context_.flow.leave(s.line); });
  // Only while the row is still this session's: the release names its key.
  // Apart from the batch, so that a failed release takes no other request's
  // change with it.
  if (claims_ != nullptr && s.claimed)
    context_.host_thread.call([&] {
      try {
        claims_->release_session(s.user_id, s.claim_key);
      } catch (const std::exception& e) {
        // A row left behind is taken over by the caller's next sign-in.
        log("caller " + std::to_string(s.user_id) + ": " + e.what());
      }
    });
  if (waiting) count_end(s, true);
  s.dialog.reset();
  s.draft.clear();
  s.refused.clear();
  log("caller " + std::to_string(s.user_id) + " left" + (waiting ? ", the dialog closed with Cancel" : ""));
}

void WebApp::end_idle(SteadyTime cutoff) {
  for (const std::shared_ptr<Session>& session : sessions_.remove_idle(cutoff)) {
    std::lock_guard lock(session->mutex);
    end(*session, EndCause::Idle);
  }
}

bool WebApp::claim(Session& s) {
  if (claims_ == nullptr) return true;
  const std::int64_t since =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  try {
    context_.host_thread.call([&] { claims_->claim_session(s.user_id, node_, s.claim_key, since); });
  } catch (const std::exception& e) {
    log("caller " + std::to_string(s.user_id) + ": " + e.what());
    return false;
  }
  s.claimed = true;
  return true;
}

bool WebApp::still_claimed(const Session& s) {
  if (claims_ == nullptr || !s.claimed || s.ended) return true;
  try {
    return context_.host_thread.call([&] { return claims_->holds_session(s.user_id, s.claim_key); });
  } catch (const std::exception& e) {
    log("caller " + std::to_string(s.user_id) + ": " + e.what());
    return true;
  }
}

void WebApp::end_taken_over() {
  if (claims_ == nullptr) return;
  // The table is read before the rows, so that a session claimed meanwhile
  // is not in the list; one not yet claimed is passed over.
  const std::vector<std::shared_ptr<Session>> present = sessions_.all();
  if (present.empty()) return;
  std::set<std::string> held;
  try {
    for (std::string& key : context_.host_thread.call([&] { return claims_->sessions_of(node_); }))
      held.insert(std::move(key));
  } catch (const std::exception& e) {
    log(std::string("cannot read the sessions: ") + e.what());
    return;
  }
  for (const std::shared_ptr<Session>& session : present) {
    std::unique_lock lock(session->mutex, std::try_to_lock);
    if (!lock.owns_lock() || !session->claimed || session->ended || held.contains(session->claim_key)) continue;
    log("caller " + std::to_string(session->user_id) + " signed in on another node; the session here ends");
    sessions_.remove(session->id);
    end(*session, EndCause::SignedInAgain);
  }
}

void WebApp::end_all() {
  for (const std::shared_ptr<Session>& session : sessions_.remove_all()) {
    std::lock_guard lock(session->mutex);
    end(*session, EndCause::Closing);
  }
}

void WebApp::home(const http::Request& req, http::Response& res, Session* session) {
  if (session != nullptr) return see_other(res, "/dialog");
  if (context_.options.open) {
    open_session(context_.open_user, over_tls(req), res);
    return;
  }
  see_other(res, "/signin");
}

void WebApp::sign_in_form(const http::Request& req, http::Response& res, Session* session) {
  if (session != nullptr || context_.options.open) return see_other(res, "/");
  const bool tls = over_tls(req);
  std::string nonce = cookie_value(req, kSignInCookie, tls);
  if (!signer_.minted(nonce)) nonce = signer_.mint_cookie();
  res.set_header("Set-Cookie", cookie(kSignInCookie, tls, nonce));
  html(res, 200, sign_in_page(signer_.form_token(nonce), "", ""));
}

void WebApp::sign_in(const http::Request& req, http::Response& res, Session* session) {
  if (!sign_ins_) return see_other(res, "/");
  const FormFields fields = form_of(req);
  const bool tls = over_tls(req);
  const std::string nonce = cookie_value(req, kSignInCookie, tls);
  const std::string retry_token = signer_.form_token(nonce);
  if (retry_token.empty() || !same_token(retry_token, field(fields, kTokenField))) {
    html(res, 403, notice_page("Refused", "This sign-in form has expired.", "/signin", "Sign in"));
    return;
  }
  const std::string typed = field(fields, "user");
  const std::string user = typed.substr(0, 10);
  const std::string from = guard_.client_key(facts_of(req));
  const DeviceCookies devices(signer_);
  const std::string device = cookie_value(req, kDeviceCookie, tls);
  const SignInResult result = sign_ins_->attempt(
      from, typed, field(fields, "password"),
      [&](std::uint32_t id) {
        return context_.host_thread.call([&]() -> std::optional<std::string> {
          const StoreRead read(context_.store);  // the record and its hash as of one moment
          if (!context_.store.find_user(id)) return std::nullopt;
          return context_.passwords(id);
        });
      },
      [&](std::uint32_t id) { return devices.key_of(device, id, std::chrono::system_clock::now()); });
  count(result);
  const std::optional<std::uint32_t> id = result.user;
  if (result.kind == SignInResult::Kind::Refused) {
    res.set_header("Retry-After", std::to_string(result.wait.count()));
    html(res, 429, sign_in_page(retry_token, user, refusal_text(result)));
    return;
  }
  if (result.kind == SignInResult::Kind::Wrong) {
    // Only a well-formed id is named: a password typed into the wrong box must not reach the log.
    log("sign-in refused for " + (id ? "user " + std::to_string(*id) : std::string("a user id that is no number")) +
        " from " + from);
    html(res, 401, sign_in_page(retry_token, user, kWrongSignIn));
    return;
  }
  if (session != nullptr) {
    sessions_.remove(session->id);
    end(*session);
  }
  if (open_session(*id, tls, res)) {
    res.set_header("Set-Cookie", cookie(kSignInCookie, tls, "", true));
    res.set_header("Set-Cookie", device_cookie(tls, devices.make(*id, std::chrono::system_clock::now())));
  }
}

void WebApp::show(const http::Request&, http::Response& res, Session* session) {
  Session& s = *session;
  const CodePage& page = context_.code_page;
  if (!s.messages.empty()) {
    html(res, 200,
         message_page(page.decode(s.messages.front().caption), page.decode(s.messages.front().text), s.form_token));
    return;
  }
  if (!s.dialog) {
    DoneView view{s.dialogs_closed, s.answers_sent, s.dialogs_closed > 0 && s.last_end_code != kEndOk,
                  s.error,          s.incomplete,   context_.options.open};
    view.answered_before = s.answered_before;
    html(res, 200, done_page(view, s.form_token));
    return;
  }
  Dialog view = *s.dialog;
  try {
    apply_answers(view, s.draft, page);
  } catch (const AnswerError&) {
    view = *s.dialog;  // a draft that no longer fits is dropped, never half applied
  }
  const std::string title = !view.caption().empty() ? page.decode(view.caption())
                            : !s.title.empty()      ? page.decode(s.title)
                                                    : "Questionnaire";
  html(res, 200,
       dialog_page(title, dialog_form_html(view, page, s.form_token, s.dialog_token, s.refused), s.form_token,
                   context_.options.open, context_.options.idle_timeout));
}

void WebApp::submit(const http::Request& req, http::Response& res, Session* session) {
  Session& s = *session;
  const FormFields fields = form_of(req);
  const std::string token = field(fields, kDialogField);
  if (token.empty()) return refuse(res, 400, "Refused", "The form names no dialog.");
  if (is_spent(s, token)) return see_other(res, "/dialog");  // sent again: the first one counted
  if (!s.dialog || !same_token(token, s.dialog_token)) {
    html(res, 409,
         notice_page("Out of date", "This dialog is no longer open; nothing was sent.", "/dialog",
                     "Show the current page"));
    return;
  }
  Answers answers;
  RefusedTexts refused;
  std::uint16_t end_code = 0;
  try {
    end_code = end_code_from_form(*s.dialog, fields);
    answers = answers_from_form(*s.dialog, fields, context_.code_page, refused);
    Dialog check = *s.dialog;
    apply_answers(check, answers, context_.code_page);
  } catch (const std::exception& e) {
    refuse(res, 400, "Refused", std::string("The answers do not fit the dialog: ") + e.what());
    return;
  }
  // A text the code page cannot hold goes back to the caller with its
  // message, and the dialog stays open; one that no box holds (a control
  // character, a line break in a box of one line) is refused outright, the
  // page with its message at the box and the caller's other answers kept.
  // Cancel closes all the same: the box keeps what it was built with, so
  // nothing of the text is read.
  if (!refused.empty() && end_code != kEndCancel) {
    const bool never_held =
        std::any_of(refused.begin(), refused.end(), [](const RefusedText& text) { return text.never_held; });
    s.draft = std::move(answers);
    s.refused = std::move(refused);
    if (!never_held) return see_other(res, "/dialog");
    show(req, res, session);
    res.status = 400;
    return;
  }
  s.spent.push_back(token);
  if (s.spent.size() > kSpentTokens) s.spent.pop_front();
  s.dialog.reset();
  s.dialog_token.clear();
  ++s.dialogs_closed;
  s.last_end_code = end_code;
  if (end_code == kEndOk) ++s.answers_sent;
  take(s, close_dialog(s, answers, end_code));
  see_other(res, "/dialog");
}

void WebApp::save_draft(const http::Request& req, http::Response& res, Session* session) {
  Session& s = *session;
  const FormFields fields = form_of(req);
  if (!s.dialog || !same_token(field(fields, kDialogField), s.dialog_token)) {
    res.status = 409;
    return;
  }
  try {
    RefusedTexts refused;
    Answers draft = answers_from_form(*s.dialog, fields, context_.code_page, refused);
    Dialog check = *s.dialog;
    apply_answers(check, draft, context_.code_page);
    s.draft = std::move(draft);
    s.refused = std::move(refused);
    res.status = 204;
  } catch (const std::exception&) {
    res.status = 400;
  }
}

void WebApp::acknowledge(const http::Request&, http::Response& res, Session* session) {
  if (!session->messages.empty()) session->messages.pop_front();
  see_other(res, "/dialog");
}

void WebApp::restart(const http::Request&, http::Response& res, Session* session) {
  Session& s = *session;
  if (!s.dialog && s.line.slot == nullptr) {
    s.dialogs_closed = 0;
    s.answers_sent = 0;
    s.incomplete = false;
    s.answered_before = false;
    arrive(s);
  }
  see_other(res, "/dialog");
}

void WebApp::sign_out(const http::Request& req, http::Response& res, Session* session) {
  sessions_.remove(session->id);
  end(*session);
  res.set_header("Set-Cookie", cookie(kSessionCookie, over_tls(req), "", true));
  if (context_.options.open) {
    html(res, 200, notice_page("Session ended", "Your session has ended.", "/", "Start a new session"));
    return;
  }
  see_other(res, "/signin");
}

void WebApp::health(const http::Request&, http::Response& res, Session*) {
  const Health health = check_health(context_.host_thread, context_.store);
  res.status = health == Health::Ok ? 200 : 503;
  res.set_content(std::string(health_text(health)) + "\n", "text/plain; charset=utf-8");
}

CallersByLine WebApp::callers_by_line() const {
  CallersByLine callers{};
  for (const std::shared_ptr<Session>& session : sessions_.all()) {
    const SlotLine from = session->from.load();
    ++callers[from == SlotLine::Ssh ? 1 : from == SlotLine::Telnet ? 2 : 0];
  }
  return callers;
}

void WebApp::count(const SignInResult& result) {
  ServeCounters& c = context_.counters;
  if (result.kind == SignInResult::Kind::Wrong) ServeCounters::add(c.sign_in_failures);
  if (result.kind != SignInResult::Kind::Refused) return;
  ServeCounters::add(result.refused == SignInLimiter::Refused::Busy ? c.refused_caps : c.lockouts);
}

void WebApp::count_end(Session& s, bool cancelled) {
  ServeCounters& c = context_.counters;
  ServeCounters::add(cancelled ? c.cancelled : s.incomplete || !s.error.empty() ? c.not_completed : c.completed);
  c.questionnaire_time.observe(std::chrono::steady_clock::now() - s.arrived);
}

void WebApp::asset(const http::Request& req, http::Response& res, Session*) {
  const Asset* file = find_asset(req.matches[1]);
  if (file == nullptr) {
    res.status = 404;
    return;
  }
  res.set_content(std::string(file->bytes), file->content_type);
}

// What terminal lines share of the web: the same steps as the routes above,
// driven by a line's keys in place of form posts.

SignInResult WebApp::line_sign_in(const std::string& address, std::string_view user, std::string_view password) {
  if (!sign_ins_) return SignInResult{};
  SignInResult result = sign_ins_->attempt(address, user, password, [&](std::uint32_t id) {
    return context_.host_thread.call([&]() -> std::optional<std::string> {
      if (!context_.store.find_user(id)) return std::nullopt;
      return context_.passwords(id);
    });
  });
  count(result);
  return result;
}

WebApp::LineSession WebApp::open_line_session(std::uint32_t user_id, SlotLine from) {
  const SteadyTime now = std::chrono::steady_clock::now();
  if (std::shared_ptr<Session> left = sessions_.find_user(user_id)) {
    std::lock_guard lock(left->mutex);
    if (!left->ended && left->terminal && !left->on_line && !still_claimed(*left)) {
      log("caller " + std::to_string(user_id) + " signed in on another node; the session here ends");
      sessions_.remove(left->id);
      end(*left, EndCause::SignedInAgain);
    }
    if (!left->ended && left->terminal && !left->on_line) {
      left->on_line = true;
      left->last_seen = now;
      log("caller " + std::to_string(user_id) + " called again and finds their dialog as left");
      return {left, true};
    }
  }
  auto [session, displaced] = sessions_.create(user_id, now);
  if (displaced) {
    std::lock_guard lock(displaced->mutex);
    log("caller " + std::to_string(user_id) + " signed in again; the earlier session ends");
    end(*displaced, EndCause::SignedInAgain);
  }
  if (!session) {
    ServeCounters::add(context_.counters.refused_caps);
    return {};
  }
  std::lock_guard lock(session->mutex);
  if (session->ended) return {};
  if (!claim(*session)) {
    sessions_.remove(session->id);
    session->ended = true;
    return {};
  }
  session->terminal = true;
  session->on_line = true;
  session->from = from;
  arrive(*session);
  return {session, false};
}

bool WebApp::close_line_dialog(Session& s, const Answers& answers, std::uint16_t end_code) {
  if (!s.dialog || s.ended) return false;
  try {
    Dialog check = *s.dialog;
    apply_answers(check, answers, context_.code_page);
  } catch (const std::exception&) {
    return false;
  }
  s.dialog.reset();
  s.dialog_token.clear();
  ++s.dialogs_closed;
  s.last_end_code = end_code;
  if (end_code == kEndOk) ++s.answers_sent;
  take(s, close_dialog(s, answers, end_code));
  return true;
}

void WebApp::end_line_session(const std::shared_ptr<Session>& session) {
  sessions_.remove(session->id);
  std::lock_guard lock(session->mutex);
  end(*session);
}

}  // namespace ventarw::web
