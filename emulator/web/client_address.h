// Who a caller is, as far as the network says: the peer's address, or the
// address a proxy the sysop named (`--trusted-proxy`) forwarded for it. A
// forwarded header from any other peer is the caller's own claim and ignored.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ventarw::web {

// An IPv4 address is kept as its IPv4-mapped IPv6 form, so that one peer
// seen both ways is one address.
struct IpAddress {
  std::array<std::uint8_t, 16> bytes{};
  bool v4() const;
  bool operator==(const IpAddress&) const = default;
};

// "192.0.2.1", "2001:db8::1", "[2001:db8::1]", "::ffff:192.0.2.1"; nothing else.
std::optional<IpAddress> parse_ip(std::string_view text);

// The address as the limiter keys it: an IPv4 address whole, an IPv6 one by
// its /64, the smallest block a site is given, so that one site cannot be
// counted as 2^64 callers.
std::string limiter_key(const IpAddress& address);

// The peer's address and what proxies before it forwarded.
struct Peer {
  std::string address;                       // the socket's peer
  std::vector<std::string> forwarded_for;    // every X-Forwarded-For line, in order
  std::vector<std::string> forwarded;        // every Forwarded line, in order
  std::vector<std::string> forwarded_proto;  // every X-Forwarded-Proto line, in order
};

class TrustedProxies {
 public:
  TrustedProxies() = default;
  // Addresses as parse_ip takes them; std::invalid_argument names one that is not.
  explicit TrustedProxies(const std::vector<std::string>& addresses);

  bool trusts(std::string_view address) const;
  // The caller's key for the limiter: from a trusted proxy the right-most
  // forwarded address that is not itself a trusted proxy (what the last
  // proxy saw; the entries left of it are whatever the client wrote),
  // X-Forwarded-For before Forwarded; otherwise the peer itself.
  std::string client_key(const Peer& peer) const;
  // Whether the caller's request came over TLS: said by a trusted proxy, the
  // last entry of X-Forwarded-Proto (or, without it, the proto= of the last
  // Forwarded element) being https. This server speaks no TLS itself.
  bool over_tls(const Peer& peer) const;

 private:
  std::vector<IpAddress> proxies_;
};

}  // namespace ventarw::web
