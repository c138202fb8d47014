// One simulated browser against `ventarw serve`, shared by the load client
// and the host benchmark so both drive the server with the same requests:
// cookies kept, forms posted as multipart, and the registration's answers
// filled in from the dialog page as a caller would.
#pragma once

#include <httplib.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ventarw::web::load {

using Fields = std::vector<std::pair<std::string, std::string>>;

// A browser keeps its connection open between requests; `keep_alive` false
// opens one per request instead.
class Caller {
 public:
  explicit Caller(int port, bool keep_alive = true);
  // The same browser's second connection (another tab, a double click): the
  // same cookies, so the same session.
  Caller second_connection() const;
  httplib::Result get(const std::string& path);
  httplib::Result post(const std::string& path, const Fields& fields);

 private:
  httplib::Headers headers() const;
  httplib::Result keep(httplib::Result result);
  int port_;
  bool keep_alive_;
  httplib::Client http_;
  std::map<std::string, std::string> cookies_;
};

// The value of the hidden field `name` of a page.
std::string hidden(const std::string& page, const std::string& name);

// The text the registration caller numbered n leaves in the About box; it
// finds their answer set in the answers file.
std::string marker(unsigned n);

// The registration dialog's form as caller n fills it in (without "close").
Fields registration_answers(const std::string& page, unsigned n);

// Sign-in with user id and password; true when the server let the caller in.
bool sign_in(Caller& c, std::uint32_t user, const std::string& password);
// Under --open: the first visit opens the session and its slot.
bool open_session(Caller& c);

}  // namespace ventarw::web::load
