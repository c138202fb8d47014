// Random identifiers and the tokens bound to them: session ids, form tokens,
// dialog tokens, and the token of the sign-in form, which is bound to a
// cookie by a keyed hash so that no state is kept before sign-in.
#pragma once

#include <string>
#include <string_view>

namespace ventarw::web {

// Bytes of randomness in every id and token: 256 bits.
inline constexpr std::size_t kTokenBytes = 32;

// Characters of a token: kTokenBytes in base64 without padding.
inline constexpr std::size_t kTokenLength = (kTokenBytes * 4 + 2) / 3;

// kTokenBytes random bytes as URL-safe base64, without padding.
std::string random_token();

// Compares in time that does not depend on where the texts differ.
bool same_token(std::string_view a, std::string_view b);

// A key made at start-up; the tokens it signs last as long as the server.
class TokenSigner {
 public:
  TokenSigner();
  ~TokenSigner();
  TokenSigner(const TokenSigner&) = delete;
  TokenSigner& operator=(const TokenSigner&) = delete;

  std::string sign(std::string_view value) const;
  bool verify(std::string_view value, std::string_view signature) const;

  // The cookie of the sign-in form: a random value with this key's mark on
  // it, so that a value the client chose (or a page on another port of the
  // host set) is never taken, let alone signed.
  std::string mint_cookie() const;
  bool minted(std::string_view cookie) const;
  // The sign-in form's token for a cookie minted here; empty for any other.
  std::string form_token(std::string_view cookie) const;

 private:
  unsigned char key_[32];
};

}  // namespace ventarw::web
