// A device cookie is "USER.EXPIRY.KEY.MAC", the MAC over a mark of its kind
// and the three before it, so that no other token of the server's key can
// stand for one.
#include "emulator/web/device_cookie.h"

#include <charconv>

namespace ventarw::web {

namespace {

constexpr std::string_view kDeviceMark = "device cookie:";

std::string signed_part(std::uint32_t user, long long expiry, std::string_view key) {
  return std::to_string(user) + "." + std::to_string(expiry) + "." + std::string(key);
}

long long seconds_of(DeviceCookies::Time t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

}  // namespace

std::string DeviceCookies::make(std::uint32_t user, Time now) const {
  const std::string part = signed_part(user, seconds_of(now + kLifetime), random_token());
  return part + "." + signer_.sign(std::string(kDeviceMark) + part);
}

std::string DeviceCookies::key_of(std::string_view cookie, std::uint32_t user, Time now) const {
  const std::size_t mac_at = cookie.rfind('.');
  if (mac_at == std::string_view::npos) return "";
  const std::string_view part = cookie.substr(0, mac_at);
  if (!signer_.verify(std::string(kDeviceMark) + std::string(part), cookie.substr(mac_at + 1))) return "";
  const std::size_t first = part.find('.');
  const std::size_t second = part.find('.', first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos) return "";
  std::uint32_t id = 0;
  long long expiry = 0;
  const std::string_view id_text = part.substr(0, first);
  const std::string_view expiry_text = part.substr(first + 1, second - first - 1);
  if (std::from_chars(id_text.data(), id_text.data() + id_text.size(), id).ptr != id_text.data() + id_text.size() ||
      std::from_chars(expiry_text.data(), expiry_text.data() + expiry_text.size(), expiry).ptr !=
          expiry_text.data() + expiry_text.size())
    return "";
  if (id != user || expiry <= seconds_of(now)) return "";
  return std::string(part.substr(second + 1));
}

}  // namespace ventarw::web
