// The request flow of one simulated caller. The page is read with regular
// expressions: it is our own page, and the controls carry their item numbers.
#include "bench/load/web_caller.h"

#include <regex>

namespace ventarw::web::load {

namespace {

// The attribute `want` of the control with data-item="item" (of a
// multiple-selection list, a box of check boxes, its first entry's).
std::string control(const std::string& page, int item, const char* want) {
  static const std::regex tag("<(?:textarea|select|input|div)[^>]*>");
  static const std::regex input("<input[^>]*>");
  const std::string mark = "data-item=\"" + std::to_string(item) + "\"";
  for (auto it = std::sregex_iterator(page.begin(), page.end(), tag); it != std::sregex_iterator(); ++it) {
    std::string t = it->str();
    if (t.find(mark) == std::string::npos) continue;
    std::smatch m;
    const auto after = page.begin() + it->position() + it->length();
    if (t.starts_with("<div") && std::regex_search(after, page.end(), m, input)) t = m.str();
    if (std::regex_search(t, m, std::regex(std::string(" ") + want + "=\"([^\"]*)\""))) return m[1].str();
  }
  return "";
}

}  // namespace

Caller::Caller(int port, bool keep_alive) : port_(port), keep_alive_(keep_alive), http_("127.0.0.1", port) {
  http_.set_read_timeout(std::chrono::seconds(60));
  http_.set_keep_alive(keep_alive);
  // A request's head and body go out in separate writes; as in a browser, the
  // body must not wait for the server's delayed ACK of the head.
  http_.set_tcp_nodelay(true);
}

Caller Caller::second_connection() const {
  Caller other(port_, keep_alive_);
  other.cookies_ = cookies_;
  return other;
}

httplib::Result Caller::get(const std::string& path) { return keep(http_.Get(path.c_str(), headers())); }

httplib::Result Caller::post(const std::string& path, const Fields& fields) {
  httplib::MultipartFormDataItems items;
  for (const auto& [name, value] : fields) items.push_back({name, value, "", ""});
  return keep(http_.Post(path.c_str(), headers(), items));
}

httplib::Headers Caller::headers() const {
  std::string line;
  for (const auto& [name, value] : cookies_) line += (line.empty() ? "" : "; ") + name + "=" + value;
  return {{"Cookie", line}};
}

httplib::Result Caller::keep(httplib::Result result) {
  if (!result) return result;
  for (std::size_t i = 0; i < result->get_header_value_count("Set-Cookie"); ++i) {
    const std::string set = result->get_header_value("Set-Cookie", i);
    const std::size_t eq = set.find('=');
    cookies_[set.substr(0, eq)] = set.substr(eq + 1, set.find(';') - eq - 1);
  }
  return result;
}

std::string hidden(const std::string& page, const std::string& name) {
  std::smatch m;
  return std::regex_search(page, m, std::regex("name=\"" + name + "\" value=\"([^\"]*)\"")) ? m[1].str() : "";
}

std::string marker(unsigned n) { return "load caller " + std::to_string(n) + " was here"; }

Fields registration_answers(const std::string& page, unsigned n) {
  return {
      {"token", hidden(page, "token")},
      {"dialog", hidden(page, "dialog")},
      {control(page, 3, "name"), "Loadtown"},
      {control(page, 4, "name"), marker(n) + "\r\nsecond line"},
      {control(page, 6, "name"), "1"},
      {control(page, 9, "name"), control(page, 9, "value")},
      {control(page, 10, "name"), std::to_string(n % 6)},
      {control(page, 11, "name"), "1"},
      {control(page, 12, "name"), std::to_string(n % 4)},
  };
}

bool sign_in(Caller& c, std::uint32_t user, const std::string& password) {
  auto form = c.get("/signin");
  if (!form || form->status != 200) return false;
  auto signed_in = c.post(
      "/signin", {{"token", hidden(form->body, "token")}, {"user", std::to_string(user)}, {"password", password}});
  return signed_in && signed_in->status == 303;
}

bool open_session(Caller& c) {
  auto home = c.get("/");
  return home && home->status == 303 && home->get_header_value("Location") == "/dialog";
}

}  // namespace ventarw::web::load
