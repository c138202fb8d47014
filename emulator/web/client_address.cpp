// Address parsing through inet_pton, and the two forwarding headers: the
// comma-separated X-Forwarded-For and RFC 7239's Forwarded (for= of each
// element, quoted or not, an IPv6 address in brackets, a port after it).
#include "emulator/web/client_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace ventarw::web {

namespace {

constexpr std::array<std::uint8_t, 12> kV4Mapped = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Splits on `separator`, trimming each part.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t at = text.find(separator);
    parts.push_back(trimmed(text.substr(0, at)));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A node as a forwarding header writes it: an address, maybe with a port.
std::optional<IpAddress> parse_node(std::string_view node) {
  if (node.size() >= 2 && node.front() == '"' && node.back() == '"') node = node.substr(1, node.size() - 2);
  if (node.starts_with('[')) {
    const std::size_t close = node.find(']');
    return close == std::string_view::npos ? std::nullopt : parse_ip(node.substr(1, close - 1));
  }
  if (std::count(node.begin(), node.end(), ':') == 1) node = node.substr(0, node.find(':'));
  return parse_ip(node);
}

// The nodes of every X-Forwarded-For line, left to right.
std::vector<std::string_view> forwarded_for_nodes(const std::vector<std::string>& lines) {
  std::vector<std::string_view> nodes;
  for (const std::string& line : lines)
    for (std::string_view node : split(line, ',')) nodes.push_back(node);
  return nodes;
}

// The `name`= (for=, proto=) of every Forwarded element, left to right; an
// element without one counts as a node nobody can name.
std::vector<std::string_view> forwarded_nodes(const std::vector<std::string>& lines, std::string_view name = "for") {
  std::vector<std::string_view> nodes;
  for (const std::string& line : lines)
    for (std::string_view element : split(line, ',')) {
      std::string_view node;
      for (std::string_view pair : split(element, ';')) {
        const std::size_t eq = pair.find('=');
        if (eq != std::string_view::npos && same_name(trimmed(pair.substr(0, eq)), name))
          node = trimmed(pair.substr(eq + 1));
      }
      nodes.push_back(node);
    }
  return nodes;
}

std::string_view unquoted(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

}  // namespace

bool IpAddress::v4() const { return std::equal(kV4Mapped.begin(), kV4Mapped.end(), bytes.begin()); }

std::optional<IpAddress> parse_ip(std::string_view text) {
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  if (text.empty() || text.size() > 64) return std::nullopt;
  const std::string s(text);
  IpAddress address;
  in_addr v4{};
  if (inet_pton(AF_INET, s.c_str(), &v4) == 1) {
    std::copy(kV4Mapped.begin(), kV4Mapped.end(), address.bytes.begin());
    std::copy_n(reinterpret_cast<const std::uint8_t*>(&v4), 4, address.bytes.begin() + 12);
    return address;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, s.c_str(), &v6) == 1) {
    std::copy_n(reinterpret_cast<const std::uint8_t*>(&v6), 16, address.bytes.begin());
    return address;
  }
  return std::nullopt;
}

std::string limiter_key(const IpAddress& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.v4()) {
    inet_ntop(AF_INET, address.bytes.data() + 12, text, sizeof text);
    return text;
  }
  std::array<std::uint8_t, 16> prefix{};
  std::copy_n(address.bytes.begin(), 8, prefix.begin());
  inet_ntop(AF_INET6, prefix.data(), text, sizeof text);
  return std::string(text) + "/64";
}

TrustedProxies::TrustedProxies(const std::vector<std::string>& addresses) {
  for (const std::string& text : addresses) {
    const std::optional<IpAddress> address = parse_ip(text);
    if (!address) throw std::invalid_argument("\"" + text + "\" is not an IP address");
    proxies_.push_back(*address);
  }
}

bool TrustedProxies::trusts(std::string_view address) const {
  const std::optional<IpAddress> parsed = parse_ip(address);
  return parsed && std::find(proxies_.begin(), proxies_.end(), *parsed) != proxies_.end();
}

std::string TrustedProxies::client_key(const Peer& peer) const {
  const std::optional<IpAddress> own = parse_ip(peer.address);
  if (!own) return peer.address;
  const std::string own_key = limiter_key(*own);
  if (!trusts(peer.address)) return own_key;
  std::vector<std::string_view> nodes = forwarded_for_nodes(peer.forwarded_for);
  if (nodes.empty()) nodes = forwarded_nodes(peer.forwarded);
  std::optional<IpAddress> client;
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    const std::optional<IpAddress> node = parse_node(*it);
    // A node the proxy could not name ("unknown", an obfuscated name) ends
    // the chain: what lies left of it is nobody's word.
    if (!node) break;
    client = node;
    if (std::find(proxies_.begin(), proxies_.end(), *node) == proxies_.end()) break;
  }
  return client ? limiter_key(*client) : own_key;
}

bool TrustedProxies::over_tls(const Peer& peer) const {
  if (!trusts(peer.address)) return false;
  // What the nearest proxy wrote, the last entry: it is the one that took
  // the caller's connection; what stands before it is the client's word.
  std::vector<std::string_view> protos = forwarded_for_nodes(peer.forwarded_proto);
  if (protos.empty()) protos = forwarded_nodes(peer.forwarded, "proto");
  return !protos.empty() && same_name(unquoted(protos.back()), "https");
}

}  // namespace ventarw::web
