// The limiter's bookkeeping. Addresses and user ids share one table under
// prefixed keys, so that neither can be used to flood the other away.
#include "emulator/web/sign_in_limiter.h"

#include <algorithm>

namespace ventarw::web {

namespace {

std::string address_key(std::string_view address) { return "a:" + std::string(address); }
std::string user_key(std::string_view user) { return "u:" + std::string(user); }

}  // namespace

bool SignInLimiter::open(const std::string& key, Time now) {
  auto it = records_.find(key);
  return it == records_.end() || now >= it->second.locked_until;
}

bool SignInLimiter::allowed(std::string_view address, std::string_view user, Time now) {
  std::lock_guard lock(mutex_);
  return open(address_key(address), now) && open(user_key(user), now);
}

void SignInLimiter::fail(const std::string& key, Time now) {
  Record& record = records_[key];
  if (now - record.last_failure > kMemory) record = Record{};
  ++record.failures;
  record.last_failure = now;
  if (record.failures <= kFreeFailures) return;
  const unsigned doublings = std::min(record.failures - kFreeFailures - 1, 16u);
  const std::chrono::seconds lock = std::min<std::chrono::seconds>(kFirstLock * (1u << doublings), kLongestLock);
  record.locked_until = now + lock;
}

void SignInLimiter::failed(std::string_view address, std::string_view user, Time now) {
  std::lock_guard lock(mutex_);
  forget_old(now);
  fail(address_key(address), now);
  fail(user_key(user), now);
}

void SignInLimiter::succeeded(std::string_view user) {
  std::lock_guard lock(mutex_);
  records_.erase(user_key(user));
}

void SignInLimiter::forget_old(Time now) {
  if (records_.size() < kMaxKeys) return;
  std::erase_if(records_, [&](const auto& entry) {
    return now - entry.second.last_failure > kMemory && now >= entry.second.locked_until;
  });
  while (records_.size() >= kMaxKeys) {
    auto oldest = std::min_element(records_.begin(), records_.end(), [](const auto& a, const auto& b) {
      return a.second.last_failure < b.second.last_failure;
    });
    records_.erase(oldest);
  }
}

}  // namespace ventarw::web
