// Tokens from libsodium's random source; signatures are HMAC-SHA-512-256
// (crypto_auth). sodium_init is safe to call from any thread, any number of
// times, so every entry here calls it.
#include "emulator/web/secrets.h"

#include <sodium.h>

#include <stdexcept>

namespace ventarw::web {

namespace {

void start_sodium() {
  if (sodium_init() < 0) throw std::runtime_error("the random number source cannot start");
}

std::string base64(const unsigned char* bytes, std::size_t size) {
  std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  text.resize(text.find('\0'));
  return text;
}

}  // namespace

std::string random_token() {
  start_sodium();
  unsigned char bytes[kTokenBytes];
  randombytes_buf(bytes, sizeof bytes);
  return base64(bytes, sizeof bytes);
}

bool same_token(std::string_view a, std::string_view b) {
  return a.size() == b.size() && !a.empty() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

TokenSigner::TokenSigner() {
  start_sodium();
  static_assert(crypto_auth_KEYBYTES == sizeof key_);
  crypto_auth_keygen(key_);
}

TokenSigner::~TokenSigner() { sodium_memzero(key_, sizeof key_); }

std::string TokenSigner::sign(std::string_view value) const {
  unsigned char mac[crypto_auth_BYTES];
  crypto_auth(mac, reinterpret_cast<const unsigned char*>(value.data()), value.size(), key_);
  return base64(mac, sizeof mac);
}

bool TokenSigner::verify(std::string_view value, std::string_view signature) const {
  return same_token(sign(value), signature);
}

namespace {

// What each kind of signature is of, so that one can never stand for another.
constexpr std::string_view kCookieMark = "sign-in cookie:";
constexpr std::string_view kFormMark = "sign-in form:";

}  // namespace

std::string TokenSigner::mint_cookie() const {
  const std::string value = random_token();
  return value + "." + sign(std::string(kCookieMark) + value);
}

bool TokenSigner::minted(std::string_view cookie) const {
  const std::size_t dot = cookie.find('.');
  if (dot != kTokenLength) return false;
  return verify(std::string(kCookieMark) + std::string(cookie.substr(0, dot)), cookie.substr(dot + 1));
}

std::string TokenSigner::form_token(std::string_view cookie) const {
  return minted(cookie) ? sign(std::string(kFormMark) + std::string(cookie)) : std::string();
}

}  // namespace ventarw::web
