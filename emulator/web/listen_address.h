// The address `ventarw serve --listen ADDR:PORT` binds to, and whether it is
// a loopback one (the only kind --open accepts, since it skips sign-in).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ventarw::web {

struct ListenAddress {
  std::string host;        // as the socket layer takes it: 127.0.0.1, ::1, localhost
  std::uint16_t port = 0;  // 0: any free port
};

inline constexpr const char* kDefaultHost = "127.0.0.1";
inline constexpr const char* kDefaultListen = "127.0.0.1:8080";

// "HOST:PORT", "[IPV6]:PORT", or "PORT" alone on kDefaultHost; nothing when
// it is none of them.
std::optional<ListenAddress> parse_listen_address(std::string_view text);

// 127.0.0.0/8, ::1 and localhost.
bool is_loopback(std::string_view host);

// The address as a browser is given it: http://127.0.0.1:8080/
std::string url_of(const ListenAddress& address);

}  // namespace ventarw::web
