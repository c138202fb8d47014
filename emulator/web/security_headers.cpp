// The tables of the site's headers and error pages.
#include "emulator/web/security_headers.h"

#include "emulator/web/pages.h"

namespace ventarw::web {

namespace {

// Columns: header, value. Sent with every answer.
struct Header {
  const char* name;
  const char* value;
};
// Browsers refuse whatever these directives do not name, because fetches fall back to default-src
// 'none'. A page that gains an image or a font therefore needs its own directive here.
// form-action, frame-ancestors and base-uri have no such fallback and must be spelled out.
constexpr Header kHeaders[] = {
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
     "connect-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'"},
    // clang-format off
    {"X-Content-Type-Options",  "nosniff"},
    {"X-Frame-Options",         "DENY"},
    {"Referrer-Policy",         "no-referrer"},
    {"Cache-Control",           "no-store"},
    // clang-format on
};

// Columns: status, title, what the caller is told.
struct ErrorPage {
  int status;
  const char* title;
  const char* text;
};
constexpr ErrorPage kErrorPages[] = {
    // clang-format off
    {400, "Bad request",        "The server could not read this request."},
    {403, "Refused",            "This request is not allowed."},
    {404, "Not found",          "There is no page at this address."},
    {408, "Too slow",           "The request took too long to arrive and was not read. Try again."},
    {409, "Out of date",        "This page is no longer current; nothing was sent."},
    {413, "Too large",          "The request was larger than the server takes."},
    {414, "Address too long",   "The address asked for is longer than the server takes."},
    {429, "Too many at once",   "Too many connections from your address at once. Wait a moment, then try again."},
    {431, "Headers too large",  "The request's header lines were more or longer than the server takes."},
    {500, "Host error",         "The host could not do this. The sysop can find the reason in its log."},
    {503, "Busy",               "The server is too busy just now. Try again in a moment."},
    // clang-format on
};

}  // namespace

// A status without a row still gets a page: 405, for example, falls through the loop and reads
// "The request was refused (405)."
std::string error_page(int status) {
  for (const ErrorPage& page : kErrorPages)
    if (page.status == status) return notice_page(page.title, page.text, "/", "Back to the start");
  return notice_page("Refused", "The request was refused (" + std::to_string(status) + ").", "/", "Back to the start");
}

// Only fills gaps, so a route that set its own Cache-Control keeps it, and a second call finds the
// headers already there.
void finish_response(http::Response& res) {
  for (const Header& header : kHeaders)
    if (!res.has_header(header.name)) res.set_header(header.name, header.value);
  // The empty body is what marks an error as having no page of its own. A route's own 404 text
  // stays as written, and a bodiless 303 stays bodiless because it is below 400.
  if (res.status >= 400 && res.body.empty()) res.set_content(error_page(res.status), "text/html; charset=utf-8");
}

}  // namespace ventarw::web
