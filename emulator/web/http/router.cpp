// Routes in the order they were added; the first that fits serves.
#include "emulator/web/http/router.h"

namespace ventarw::web::http {

void Router::get(const std::string& pattern, Handler handler) {
  // The pattern is compiled once, here, so a malformed one throws std::regex_error at registration
  // and not during a request.
  routes_.push_back({"GET", std::regex(pattern), std::move(handler)});
}

void Router::post(const std::string& pattern, Handler handler) {
  routes_.push_back({"POST", std::regex(pattern), std::move(handler)});
}

void Router::dispatch(Request& req, Response& res) const {
  // Only the lookup treats HEAD as GET; req.method stays as it was for the handler.
  const std::string& method = req.method == "HEAD" ? std::string("GET") : req.method;
  for (const Route& route : routes_) {
    std::smatch m;
    if (route.method != method || !std::regex_match(req.path, m, route.pattern)) continue;
    req.matches.clear();
    // Index 0 is the whole path and groups follow from 1; a group that took no part gives an empty
    // string, so later indexes do not shift.
    for (const auto& group : m) req.matches.push_back(group.str());
    route.handler(req, res);
    return;
  }
  res.status = 404;
}

}  // namespace ventarw::web::http
