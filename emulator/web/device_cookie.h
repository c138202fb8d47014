// The device cookie of a caller who signed in: their user id, an expiry and
// a random key, signed with the server's key. Brought to a later sign-in of
// that id, it marks the browser as one the owner used, so that failures
// from elsewhere (a stranger guessing) do not lock it out; its own failures
// lock it alone.
#pragma once

#include "emulator/web/secrets.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace ventarw::web {

class DeviceCookies {
 public:
  using Time = std::chrono::system_clock::time_point;
  // How long a device cookie is good for; the server's key lasts until it stops.
  static constexpr std::chrono::hours kLifetime{24 * 30};

  explicit DeviceCookies(const TokenSigner& signer) : signer_(signer) {}

  std::string make(std::uint32_t user, Time now) const;
  // The device's key when `cookie` was made here for `user` and has not
  // run out; empty for anything else.
  std::string key_of(std::string_view cookie, std::uint32_t user, Time now) const;

 private:
  const TokenSigner& signer_;
};

}  // namespace ventarw::web
