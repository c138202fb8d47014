// Rate limiting of failed sign-ins, by the caller's address and by the user
// id tried: a few failures are free, then each further one locks that key
// for twice as long as the last, up to a ceiling. A success frees the user id.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace ventarw::web {

class SignInLimiter {
 public:
  using Time = std::chrono::steady_clock::time_point;

  // Failures a key may have before it is locked.
  static constexpr unsigned kFreeFailures = 5;
  static constexpr std::chrono::seconds kFirstLock{1};
  static constexpr std::chrono::seconds kLongestLock{300};
  // A key with no failure for this long is forgotten.
  static constexpr std::chrono::minutes kMemory{15};
  // Keys kept at most; beyond it the ones forgotten soonest go first.
  static constexpr std::size_t kMaxKeys = 10000;

  // Whether a sign-in may be tried now from this address for this user id.
  bool allowed(std::string_view address, std::string_view user, Time now);
  void failed(std::string_view address, std::string_view user, Time now);
  void succeeded(std::string_view user);

 private:
  struct Record {
    unsigned failures = 0;
    Time last_failure{};
    Time locked_until{};
  };
  void fail(const std::string& key, Time now);
  bool open(const std::string& key, Time now);
  void forget_old(Time now);

  std::mutex mutex_;
  std::map<std::string, Record> records_;
};

}  // namespace ventarw::web
