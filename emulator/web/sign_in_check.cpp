// The order of a sign-in: reserve, then refuse what needs no hash (an id
// that is no number, a password longer than any we store), then the hash.
// Each refusal without a hash still counts as a failure.
#include "emulator/web/sign_in_check.h"

#include <charconv>

namespace ventarw::web {

namespace {

// Characters of a typed user id read at all; a longer one is no id.
constexpr std::size_t kLongestTypedId = 32;

std::string how_long(std::chrono::seconds wait) {
  const auto plural = [](long long n, const char* unit) {
    return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
  };
  if (wait < std::chrono::minutes{1}) return plural(std::max<long long>(wait.count(), 1), "second");
  return plural(std::chrono::ceil<std::chrono::minutes>(wait).count(), "minute");
}

// Columns: who the refusal is for, the page's sentence before the wait.
struct RefusalText {
  SignInLimiter::Refused refused;
  const char* text;
};
constexpr RefusalText kRefusalTexts[] = {
    // clang-format off
    {SignInLimiter::Refused::User,    "Too many failed sign-ins for this user id."},
    {SignInLimiter::Refused::Address, "Too many failed sign-ins from your address."},
    {SignInLimiter::Refused::Busy,    "Too many sign-ins are being tried at once."},
    // clang-format on
};

}  // namespace

std::optional<std::uint32_t> parse_user_id(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty() || text.size() > kLongestTypedId) return std::nullopt;
  std::uint32_t id = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, id);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return id;
}

std::string refusal_text(const SignInResult& result) {
  std::string text = kRefusalTexts[0].text;
  for (const RefusalText& row : kRefusalTexts)
    if (row.refused == result.refused) text = row.text;
  return text + " Wait " + how_long(result.wait) + ", then try again.";
}

SignInResult SignInCheck::attempt(std::string_view address, std::string_view typed_user, std::string_view password,
                                  const HashOf& hash_of, const std::function<std::string(std::uint32_t)>& device) {
  SignInResult result;
  result.user = parse_user_id(typed_user);
  const std::string device_key = result.user && device ? device(*result.user) : std::string();
  SignInLimiter::Attempt reserved = limiter_.begin(address, result.user, device_key);
  if (!reserved.allowed()) {
    result.kind = SignInResult::Kind::Refused;
    result.refused = reserved.refused;
    result.wait = reserved.wait;
    return result;
  }
  if (!result.user || password.size() > kMaxPasswordLength) {
    reserved.failed();
    return result;
  }
  const std::optional<std::string> hash = hash_of(*result.user);
  if (!passwords_.matches(hash, password)) {
    reserved.failed();
    return result;
  }
  reserved.succeeded();
  result.kind = SignInResult::Kind::Accepted;
  return result;
}

}  // namespace ventarw::web
