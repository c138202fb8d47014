// The HTTP seam: a request and a response as the routes see them, with no
// library's types in them, so the server underneath can change without the
// routes, sessions or pages changing.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ventarw::web::http {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method;  // GET, POST, HEAD, ...
  std::string path;    // percent-decoded, without the query
  std::string query;   // after '?', as sent
  Fields headers;      // in the order sent; names as sent
  std::string body;
  std::string remote_addr;           // the peer's address: 127.0.0.1, ::1
  int local_port = 0;                // the server's port it came in on
  std::vector<std::string> matches;  // the route pattern's whole match and groups

  // The header of that name (any case) numbered `index` in the order sent;
  // "" when there is none.
  std::string get_header_value(std::string_view name, std::size_t index = 0) const;
  std::size_t get_header_value_count(std::string_view name) const;
  bool has_header(std::string_view name) const;
};

struct Response {
  int status = 200;
  Fields headers;
  std::string body;

  // Adds a header; a name may repeat (two Set-Cookie lines).
  void set_header(std::string name, std::string value);
  void set_content(std::string content, std::string_view content_type);
  bool has_header(std::string_view name) const;
};

// Header names compare without case.
bool same_name(std::string_view a, std::string_view b);

}  // namespace ventarw::web::http
