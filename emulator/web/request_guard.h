// What every request is checked for before a route sees it: under --open a
// Host that names this machine's loopback at the port it came in on (a page
// elsewhere that makes its name point here gets nothing), and for every
// post that the browser sent it from one of this server's own pages.
#pragma once

#include "emulator/web/client_address.h"

#include <optional>
#include <string>
#include <string_view>

namespace ventarw::web {

// The parts of a request the guard reads, taken out of whatever the HTTP
// layer hands over.
struct RequestFacts {
  std::string method;
  int local_port = 0;          // the port the connection came in on
  std::string host;            // Host header
  std::string origin;          // Origin header; empty when not sent
  std::string fetch_site;      // Sec-Fetch-Site header; empty when not sent
  std::string forwarded_host;  // X-Forwarded-Host; taken only from a trusted proxy
  Peer peer;
};

class RequestGuard {
 public:
  RequestGuard(bool open, TrustedProxies proxies) : open_(open), proxies_(std::move(proxies)) {}

  // Why the request is refused (403, nothing done for it); nothing when it may go on.
  std::optional<std::string> refusal(const RequestFacts& request) const;
  // The caller's key for the sign-in limiter.
  std::string client_key(const RequestFacts& request) const { return proxies_.client_key(request.peer); }
  // Whether the caller's request came over TLS (a trusted proxy says so).
  bool over_tls(const RequestFacts& request) const { return proxies_.over_tls(request.peer); }

 private:
  bool open_;
  TrustedProxies proxies_;
};

// "HOST[:PORT]" of a Host header or an origin's authority, lower case, the
// port made explicit (`default_port` when none is written); nothing when
// malformed.
struct Authority {
  std::string host;  // without brackets
  int port = 0;
  bool operator==(const Authority&) const = default;
};
std::optional<Authority> parse_authority(std::string_view text, int default_port);

}  // namespace ventarw::web
