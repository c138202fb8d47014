// The checks of RequestGuard. A browser says where a post comes from in
// Sec-Fetch-Site (it knows the page's origin whatever proxies rewrite), and
// older ones in Origin, compared with the name the caller asked for. A post
// with neither comes from no browser page, and the session's form token
// still stands in its way.
#include "emulator/web/request_guard.h"

#include "emulator/web/listen_address.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace ventarw::web {

namespace {

// Columns: Sec-Fetch-Site value, whether a post with it is served. "none" is
// the caller's own doing (a resent form, the address bar); "same-site" is
// another port or subdomain of this host, which is not this server.
struct FetchSite {
  std::string_view value;
  bool served;
};
constexpr FetchSite kFetchSites[] = {
    // clang-format off
    {"same-origin", true},
    {"none",        true},
    {"same-site",   false},
    {"cross-site",  false},
    // clang-format on
};

bool fetch_site_served(std::string_view value) {
  for (const FetchSite& site : kFetchSites)
    if (site.value == value) return site.served;
  return false;  // a value no browser sends
}

// Columns: scheme of an Origin, its default port.
struct Scheme {
  std::string_view name;
  int port;
};
constexpr Scheme kSchemes[] = {
    {"http://", 80},
    {"https://", 443},
};

const Scheme* scheme_of(std::string_view origin) {
  for (const Scheme& scheme : kSchemes)
    if (origin.starts_with(scheme.name)) return &scheme;
  return nullptr;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool safe_method(std::string_view method) { return method == "GET" || method == "HEAD"; }

// The last entry of a comma-separated header: what the nearest proxy wrote.
std::string_view last_entry(std::string_view list) {
  const std::size_t comma = list.rfind(',');
  if (comma != std::string_view::npos) list.remove_prefix(comma + 1);
  while (list.starts_with(' ')) list.remove_prefix(1);
  return list;
}

}  // namespace

std::optional<Authority> parse_authority(std::string_view text, int default_port) {
  std::string_view host = text;
  std::string_view port;
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = text.substr(1, close - 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return std::nullopt;
    if (!rest.empty()) port = rest.substr(1);
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host.find(':') != std::string_view::npos) return std::nullopt;
    if (port.empty()) return std::nullopt;
  }
  if (host.empty()) return std::nullopt;
  for (const char c : host)
    if (c <= ' ' || c == '/' || c == '@' || c == '\\' || c == '?' || c == '#') return std::nullopt;
  Authority authority{lower(host), default_port};
  if (!port.empty()) {
    const char* end = port.data() + port.size();
    auto [ptr, ec] = std::from_chars(port.data(), end, authority.port);
    if (ec != std::errc() || ptr != end || authority.port <= 0 || authority.port > 65535) return std::nullopt;
  }
  return authority;
}

std::optional<std::string> RequestGuard::refusal(const RequestFacts& request) const {
  if (open_) {
    // Served without sign-in, so only to pages of this machine: a page whose
    // own name is made to point here sends that name, and gets nothing.
    const std::optional<Authority> host = parse_authority(request.host, 80);
    if (!host || !is_loopback(host->host) || host->port != request.local_port)
      return "This server without sign-in answers only to localhost, 127.0.0.1 or [::1] at its own port.";
  }
  if (safe_method(request.method)) return std::nullopt;
  if (!request.fetch_site.empty()) {
    if (fetch_site_served(request.fetch_site)) return std::nullopt;
    return "This form was sent from a page of another site; nothing was done.";
  }
  if (request.origin.empty()) return std::nullopt;
  const Scheme* scheme = scheme_of(request.origin);
  const std::optional<Authority> origin =
      scheme ? parse_authority(std::string_view(request.origin).substr(scheme->name.size()), scheme->port)
             : std::nullopt;
  // Behind a proxy the sysop named, the name the caller asked for is the one it forwarded.
  const std::string_view asked = !request.forwarded_host.empty() && proxies_.trusts(request.peer.address)
                                     ? last_entry(request.forwarded_host)
                                     : std::string_view(request.host);
  const std::optional<Authority> host = scheme ? parse_authority(asked, scheme->port) : std::nullopt;
  if (origin && host && *origin == *host) return std::nullopt;
  return "This form was sent from a page of another site; nothing was done.";
}

}  // namespace ventarw::web
