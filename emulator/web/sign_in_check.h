// One sign-in from the form: the user id read to its number, the limiter's
// reservation taken before anything costly, then the password checked
// against the stored hash. What was typed is judged here; the page and the
// log are the caller's business.
#pragma once

#include "emulator/web/password_check.h"
#include "emulator/web/sign_in_limiter.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ventarw::web {

// A user id as typed: decimal digits (leading zeros and surrounding blanks
// allowed) that fit 32 bits, so that `057` and `57` are one id.
std::optional<std::uint32_t> parse_user_id(std::string_view text);

struct SignInResult {
  enum class Kind { Accepted, Wrong, Refused };
  Kind kind = Kind::Wrong;
  std::optional<std::uint32_t> user;  // the id typed, when it is a number
  SignInLimiter::Refused refused = SignInLimiter::Refused::None;
  std::chrono::seconds wait{0};  // when refused
};

// What the page says to a refused sign-in, with how long to wait.
std::string refusal_text(const SignInResult& result);

class SignInCheck {
 public:
  // The stored hash of a user id; nothing for an unknown one. Runs on the
  // host thread, so it is asked only for attempts the limiter let through.
  using HashOf = std::function<std::optional<std::string>(std::uint32_t)>;

  SignInCheck() = default;
  explicit SignInCheck(SignInLimiter::Limits limits) : limiter_(limits) {}

  // `device`: what the caller's device cookie says of the typed id (its
  // key when it was made for that id, else empty); see DeviceCookies.
  SignInResult attempt(std::string_view address, std::string_view typed_user, std::string_view password,
                       const HashOf& hash_of, const std::function<std::string(std::uint32_t)>& device = {});

 private:
  SignInLimiter limiter_;
  PasswordCheck passwords_;
};

}  // namespace ventarw::web
