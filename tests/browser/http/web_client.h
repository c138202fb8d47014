// A caller's browser reduced to what the server tests need: cookies kept
// between requests, multipart form posts, and the tokens and form fields
// read back out of a page by their attributes.
#pragma once

#include <httplib.h>

#include <map>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

class WebClient {
 public:
  explicit WebClient(int port) : http_("127.0.0.1", port) {}

  struct Reply {
    int status = 0;
    std::string body;
    std::string location;
    httplib::Headers headers;
  };

  Reply get(const std::string& path) { return keep(http_.Get(path.c_str(), cookie_headers())); }

  // Fields in order; a name may repeat.
  using Fields = std::vector<std::pair<std::string, std::string>>;
  Reply post(const std::string& path, const Fields& fields) {
    httplib::MultipartFormDataItems items;
    for (const auto& [name, value] : fields) items.push_back({name, value, "", ""});
    return keep(http_.Post(path.c_str(), cookie_headers(), items));
  }

  // Follows one 303 as a browser would.
  Reply post_and_follow(const std::string& path, const Fields& fields) {
    Reply reply = post(path, fields);
    return reply.status == 303 ? get(reply.location) : reply;
  }

  bool sign_in(const std::string& user, const std::string& password) {
    const Reply form = get("/signin");
    const Reply reply =
        post("/signin", {{"token", value_of(form.body, "token")}, {"user", user}, {"password", password}});
    return reply.status == 303 && cookies_.count("ventarw_session") == 1;
  }

  std::map<std::string, std::string>& cookies() { return cookies_; }
  // Headers sent with every request besides the cookies (Origin, Host, ...).
  httplib::Headers& headers() { return headers_; }

  // The value attribute of the hidden field `name` in a page.
  static std::string value_of(const std::string& page, const std::string& name) {
    std::smatch m;
    const std::regex pattern("name=\"" + name + "\" value=\"([^\"]*)\"");
    return std::regex_search(page, m, pattern) ? m[1].str() : "";
  }

  // The attributes of the element carrying data-item="item" (for a radio
  // button, the one whose value is `place`, if given).
  static std::map<std::string, std::string> control(const std::string& page, int item) {
    const std::regex tag("<(textarea|select|input)([^>]*)>");
    const std::regex attribute("([a-z-]+)=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), tag); it != std::sregex_iterator(); ++it) {
      const std::string attributes = (*it)[2].str();
      std::map<std::string, std::string> found;
      for (auto a = std::sregex_iterator(attributes.begin(), attributes.end(), attribute); a != std::sregex_iterator();
           ++a)
        found[(*a)[1].str()] = (*a)[2].str();
      if (found["data-item"] == std::to_string(item)) return found;
    }
    return {};
  }
  // The form field of a control and, for a radio button, its value.
  static std::string field(const std::string& page, int item) { return control(page, item)["name"]; }

 private:
  httplib::Headers cookie_headers() const {
    std::string line;
    for (const auto& [name, value] : cookies_) line += (line.empty() ? "" : "; ") + name + "=" + value;
    httplib::Headers all = headers_;
    if (!line.empty()) all.emplace("Cookie", line);
    return all;
  }

  Reply keep(const httplib::Result& result) {
    Reply reply;
    if (!result) return reply;
    reply.status = result->status;
    reply.body = result->body;
    reply.location = result->get_header_value("Location");
    reply.headers = result->headers;
    for (std::size_t i = 0; i < result->get_header_value_count("Set-Cookie"); ++i) {
      const std::string set = result->get_header_value("Set-Cookie", i);
      const std::size_t eq = set.find('=');
      const std::size_t end = set.find(';');
      const std::string name = set.substr(0, eq);
      const std::string value = set.substr(eq + 1, end - eq - 1);
      if (set.find("Max-Age=0") != std::string::npos)
        cookies_.erase(name);
      else
        cookies_[name] = value;
    }
    return reply;
  }

  httplib::Client http_;
  std::map<std::string, std::string> cookies_;
  httplib::Headers headers_;
};
