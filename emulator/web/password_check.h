// Checking a caller's password against the Argon2id hash the store keeps.
// A user without a hash is checked against a hash of a random password, so
// that an unknown user id costs the same time as a wrong password.
#pragma once

#include <cstdint>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>

namespace ventarw::web {

// The most password characters a sign-in takes, as `ventarw users passwd`.
inline constexpr std::size_t kMaxPasswordLength = 1023;

// The Argon2id hashes this process has made or checked (the decoy's and each
// sign-in's), each costing the hash's memory: a server without sign-in makes none.
std::uint64_t password_hashes_computed();

class PasswordCheck {
 public:
  // Makes the decoy now, so that the first sign-in of an unknown id costs
  // what every later one does.
  PasswordCheck();

  // True only for a hash that the password matches.
  bool matches(const std::optional<std::string>& hash, std::string_view password);

 private:
  std::string decoy_;
  // Each check takes the hash's memory (64 MiB for the interactive limits);
  // a few at a time keep a burst of sign-ins within bounds.
  std::counting_semaphore<2> slots_{2};
};

}  // namespace ventarw::web
