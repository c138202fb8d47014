// Password checks through libsodium's crypto_pwhash_str_verify.
#include "emulator/web/password_check.h"

#include "emulator/web/secrets.h"

#include <sodium.h>

#include <atomic>
#include <stdexcept>

namespace ventarw::web {

namespace {
// Atomic, as two checks may run at once.
std::atomic<std::uint64_t> hashes_computed{0};
}  // namespace

std::uint64_t password_hashes_computed() { return hashes_computed.load(); }

PasswordCheck::PasswordCheck() {
  // A repeated call returns 1, which is no failure; only a negative result is.
  if (sodium_init() < 0) throw std::runtime_error("the password hash library cannot start");
  const std::string secret = random_token();
  char hash[crypto_pwhash_STRBYTES] = {};
  ++hashes_computed;
  if (crypto_pwhash_str_alg(hash, secret.data(), secret.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw std::runtime_error("not enough memory to check passwords");
  decoy_ = hash;
}

bool PasswordCheck::matches(const std::optional<std::string>& hash, std::string_view password) {
  // The size must leave room for the terminating zero within crypto_pwhash_STRBYTES.
  const bool usable = hash && !hash->empty() && hash->size() < crypto_pwhash_STRBYTES;
  const std::string& against = usable ? *hash : decoy_;
  // Refused before any hashing, whether or not the user has a hash.
  if (password.size() > kMaxPasswordLength) return false;
  // A third check at the same time waits here.
  slots_.acquire();
  ++hashes_computed;
  const bool ok = crypto_pwhash_str_verify(against.c_str(), password.data(), password.size()) == 0;
  slots_.release();
  // A match with the decoy never counts, since usable is false then.
  return usable && ok;
}

}  // namespace ventarw::web
