// The route table under the seam: a method and a path pattern (a regular
// expression matched against the whole path) for each handler. A GET route
// answers HEAD too; a path no route takes is answered 404.
#pragma once

#include "emulator/web/http/http_message.h"

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace ventarw::web::http {

class Router {
 public:
  using Handler = std::function<void(const Request&, Response&)>;

  void get(const std::string& pattern, Handler handler);
  void post(const std::string& pattern, Handler handler);

  // Runs the route the request names, with req.matches set; 404 without one.
  void dispatch(Request& req, Response& res) const;

 private:
  struct Route {
    std::string method;
    std::regex pattern;
    Handler handler;
  };
  std::vector<Route> routes_;
};

}  // namespace ventarw::web::http
