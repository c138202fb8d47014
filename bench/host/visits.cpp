// The questionnaire's requests are the load client's (emulator/web/tools),
// so the benchmark measures what the load test checks.
#include "visits.h"

#include "bench/load/web_caller.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;
using ventarw::web::load::Caller;

// The clock is steady, so a change of the system time during a visit cannot bend the result.
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Under --open the sign-in page is not served, so only the front end's own files.
constexpr const char* kStaticPages[] = {"/static/dialog.css", "/static/dialog.js"};

}  // namespace

// A visit is timed only when each step gives the status expected of it; a failure on the way gives
// none, so broken visits never enter the times. The clock starts before the session opens, and the
// total therefore covers the sign-out too.
std::optional<VisitTimes> questionnaire(int port, unsigned n, bool keep_alive) {
  Caller c(port, keep_alive);
  const auto start = Clock::now();
  if (!ventarw::web::load::open_session(c)) return std::nullopt;
  auto dialog = c.get("/dialog");
  if (!dialog || dialog->status != 200) return std::nullopt;
  ventarw::web::load::Fields fields = ventarw::web::load::registration_answers(dialog->body, n);
  // Sign-out has to send the token as well, so this relies on registration_answers putting it
  // first among the fields.
  const std::string token = fields.front().second;
  fields.emplace_back("close", "1");
  const auto ok_start = Clock::now();
  auto ok = c.post("/dialog", fields);
  const double ok_took = since(ok_start);
  if (!ok || ok->status != 303) return std::nullopt;
  auto out = c.post("/signout", {{"token", token}});
  if (!out || (out->status != 303 && out->status != 200)) return std::nullopt;
  return VisitTimes{since(start), ok_took};
}

std::optional<VisitTimes> static_page(int port, const std::string& path, std::size_t bytes, bool keep_alive) {
  Caller c(port, keep_alive);
  const auto start = Clock::now();
  double first = 0;
  for (unsigned i = 0; i < kQuestionnaireRequests; ++i) {
    auto page = c.get(path);
    // A page of another size counts as a failure, so a timed visit has fetched exactly
    // kQuestionnaireRequests times `bytes`.
    if (!page || page->status != 200 || page->body.size() != bytes) return std::nullopt;
    if (i == 0) first = since(start);
  }
  return VisitTimes{since(start), first};
}

std::size_t dialog_page_bytes(int port) {
  Caller c(port);
  if (!ventarw::web::load::open_session(c)) throw std::runtime_error("no session opens");
  auto dialog = c.get("/dialog");
  if (!dialog || dialog->status != 200) throw std::runtime_error("no dialog page");
  // The answer is ignored because the size comes from the page already fetched.
  c.post("/signout", {{"token", ventarw::web::load::hidden(dialog->body, "token")}});
  return dialog->body.size();
}

StaticPage closest_static_page(int port, std::size_t bytes) {
  StaticPage best;
  Caller c(port);
  for (const char* path : kStaticPages) {
    auto page = c.get(path);
    if (!page || page->status != 200) throw std::runtime_error(std::string("no static page ") + path);
    // The sizes are unsigned, so the smaller is taken from the larger: for 3000 against 5000 a
    // plain difference would wrap to a huge number instead of giving 2000.
    const auto distance = [&](std::size_t size) { return size > bytes ? size - bytes : bytes - size; };
    // An empty path means nothing is chosen yet, so the first page is taken whatever its distance.
    // On a tie the earlier page stays.
    if (best.path.empty() || distance(page->body.size()) < distance(best.bytes)) best = {path, page->body.size()};
  }
  return best;
}
