// The limiter's bookkeeping. Records are bounded twice: in all, and per
// address for the user ids whose first failure came from it. A record that
// holds a lock, or failures enough for the next one to lock, is never dropped
// to make room: a flood of failures from many addresses cannot free a locked
// id, and when no record may go the attempt is refused instead.
#include "emulator/web/sign_in_limiter.h"

#include <algorithm>
#include <utility>

namespace ventarw::web {

namespace {

// A refusal because no record can be made lasts about as long as the
// shortest time a record is kept for.
constexpr std::chrono::seconds kNoRoomWait{60};
// An attempt that waited its longest for the ones ahead may try again soon.
constexpr std::chrono::seconds kWaitedWait{5};

std::chrono::seconds seconds_until(SignInLimiter::Time then, SignInLimiter::Time now) {
  return std::max(std::chrono::ceil<std::chrono::seconds>(then - now), std::chrono::seconds{1});
}

template <class Map, class Key>
unsigned pending_of(const Map& pending, const Key& key) {
  auto it = pending.find(key);
  return it == pending.end() ? 0 : it->second;
}

template <class Map, class Key>
void release(Map& pending, const Key& key) {
  auto it = pending.find(key);
  if (it != pending.end() && --it->second == 0) pending.erase(it);
}

}  // namespace

SignInLimiter::Attempt::Attempt(Attempt&& other) noexcept { *this = std::move(other); }

SignInLimiter::Attempt& SignInLimiter::Attempt::operator=(Attempt&& other) noexcept {
  if (this != &other) {
    if (limiter_ != nullptr) limiter_->finish(*this, Outcome::Abandoned);
    refused = other.refused;
    wait = other.wait;
    limiter_ = std::exchange(other.limiter_, nullptr);
    address_ = std::move(other.address_);
    client_ = std::move(other.client_);
    stranger_ = other.stranger_;
    user_ = other.user_;
  }
  return *this;
}

SignInLimiter::Attempt::~Attempt() {
  if (limiter_ != nullptr) limiter_->finish(*this, Outcome::Abandoned);
}

void SignInLimiter::Attempt::failed() {
  if (limiter_ != nullptr) limiter_->finish(*this, Outcome::Failed);
}

void SignInLimiter::Attempt::succeeded() {
  if (limiter_ != nullptr) limiter_->finish(*this, Outcome::Succeeded);
}

SignInLimiter::SignInLimiter(Limits limits, Clock clock) : limits_(limits), clock_(std::move(clock)) {}

unsigned SignInLimiter::failures_now(const UserRecord& record, Time now) const {
  return now - record.last_failure > limits_.memory ? 0 : record.failures;
}

void SignInLimiter::refill(AddressRecord& record, Time now) const {
  if (record.spent == 0 || now < record.refilled) {
    if (record.spent == 0) record.refilled = now;
    return;
  }
  const auto forgiven = static_cast<unsigned long long>((now - record.refilled) / limits_.address_refill);
  if (forgiven >= record.spent) {
    record.spent = 0;
    record.refilled = now;
    return;
  }
  record.spent -= static_cast<unsigned>(forgiven);
  record.refilled += forgiven * limits_.address_refill;
}

SignInLimiter::Verdict SignInLimiter::judge_user(std::uint32_t user, Time now) const {
  auto it = users_.find(user);
  if (it != users_.end() && now < it->second.locked_until)
    return {Refused::User, seconds_until(it->second.locked_until, now), false};
  const unsigned failures = it == users_.end() ? 0 : failures_now(it->second, now);
  const unsigned pending = pending_of(users_pending_, user);
  // Those ahead could, by failing, lock the id: this one waits to know.
  if (pending > 0 && failures + pending >= limits_.free_failures) return {Refused::None, {}, true};
  return {};
}

SignInLimiter::Verdict SignInLimiter::judge_address(const std::string& address, Time now) {
  unsigned spent = 0;
  Time refilled = now;
  if (auto it = addresses_.find(address); it != addresses_.end()) {
    refill(it->second, now);
    spent = it->second.spent;
    refilled = it->second.refilled;
  }
  const unsigned pending = pending_of(addresses_pending_, address);
  if (spent + pending < limits_.address_budget) return {};
  if (pending > 0) return {Refused::None, {}, true};
  return {Refused::Address, seconds_until(refilled + limits_.address_refill, now), false};
}

SignInLimiter::Verdict SignInLimiter::judge_pair(const PairKey& pair, Time now) const {
  auto it = pairs_.find(pair);
  if (it != pairs_.end() && now < it->second.locked_until)
    return {Refused::User, seconds_until(it->second.locked_until, now), false};
  const unsigned failures =
      it == pairs_.end() || now - it->second.last_failure > limits_.memory ? 0 : it->second.failures;
  const unsigned pending = pending_of(pairs_pending_, pair);
  if (pending > 0 && failures + pending >= limits_.free_failures) return {Refused::None, {}, true};
  return {};
}

bool SignInLimiter::failed_lately(const PairKey& pair, Time now) const {
  auto it = pairs_.find(pair);
  return it != pairs_.end() && now - it->second.last_failure <= limits_.memory;
}

bool SignInLimiter::closed(std::uint32_t user, Time now) const {
  auto it = users_.find(user);
  if (it == users_.end()) return false;
  return now < it->second.locked_until ||
         failures_now(it->second, now) + pending_of(users_pending_, user) >= limits_.free_failures;
}

unsigned SignInLimiter::strangers_left(std::uint32_t user, Time now) {
  auto it = users_.find(user);
  unsigned spent = 0;
  if (it != users_.end()) {
    UserRecord& record = it->second;
    if (record.strangers > 0 && now > record.strangers_refilled) {
      const auto forgiven =
          static_cast<unsigned long long>((now - record.strangers_refilled) / limits_.stranger_refill);
      record.strangers -= static_cast<unsigned>(std::min<unsigned long long>(forgiven, record.strangers));
      record.strangers_refilled += forgiven * limits_.stranger_refill;
    }
    spent = record.strangers;
  }
  spent += pending_of(strangers_pending_, user);
  return spent >= limits_.stranger_budget ? 0 : limits_.stranger_budget - spent;
}

bool SignInLimiter::evictable(std::uint32_t user, Time now) const {
  const UserRecord& record = users_.at(user);
  return now >= record.locked_until && failures_now(record, now) < limits_.free_failures &&
         pending_of(users_pending_, user) == 0;
}

std::optional<std::uint32_t> SignInLimiter::victim(const std::string* owner, Time now) const {
  if (owner == nullptr) {
    // The oldest that may go. Only records that may not (locks, and ids one
    // failure from a lock) are passed over, and those are few unless the
    // table is full of them.
    for (const auto& [when, user] : by_age_)
      if (evictable(user, now)) return user;
    return std::nullopt;
  }
  auto own = addresses_.find(*owner);
  if (own == addresses_.end()) return std::nullopt;
  std::optional<std::uint32_t> best;
  for (const std::uint32_t user : own->second.owned)
    if (evictable(user, now) && (!best || users_.at(user).last_failure < users_.at(*best).last_failure)) best = user;
  return best;
}

std::set<std::string>::const_iterator SignInLimiter::address_victim() const {
  return std::find_if(unowned_.begin(), unowned_.end(),
                      [&](const std::string& address) { return pending_of(addresses_pending_, address) == 0; });
}

SignInLimiter::AddressRecord& SignInLimiter::address_record(const std::string& address) {
  auto [it, made] = addresses_.try_emplace(address);
  if (made) unowned_.insert(address);
  return it->second;
}

void SignInLimiter::erase_address(std::map<std::string, AddressRecord>::iterator it) {
  unowned_.erase(it->first);
  addresses_.erase(it);
}

SignInLimiter::Verdict SignInLimiter::judge_room(const std::string& address, std::optional<std::uint32_t> user,
                                                 Time now) const {
  if (!addresses_.contains(address) && addresses_.size() >= limits_.max_addresses && address_victim() == unowned_.end())
    return {Refused::Busy, kNoRoomWait, false};
  if (!user || users_.contains(*user)) return {};
  // A failure would make a record: one of this address's own must be able to
  // go when it has its share, and one of anybody's when the table is full.
  auto own = addresses_.find(address);
  if (own != addresses_.end() && own->second.owned.size() >= limits_.users_per_address && !victim(&address, now))
    return {Refused::Address, limits_.address_refill, false};
  if (users_.size() >= limits_.max_users && !victim(nullptr, now)) return {Refused::Busy, kNoRoomWait, false};
  return {};
}

SignInLimiter::Attempt SignInLimiter::begin(std::string_view address_text, std::optional<std::uint32_t> user,
                                            std::string_view device) {
  const std::string address(address_text);
  const std::string client = device.empty() ? address : "device:" + std::string(device);
  const PairKey pair{user.value_or(0), client};
  Attempt attempt;
  std::unique_lock lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + limits_.longest_wait;
  while (true) {
    const Time now = clock_();
    // The id's lock from all clients holds only a client that failed for it
    // lately: the owner at another address, or with a device cookie, is let
    // through to the password check.
    bool held_by_id = user && device.empty() && failed_lately(pair, now);
    // A client new to a locked id spends of the id's strangers' budget;
    // when that is spent, the lock holds it too.
    attempt.stranger_ = user && device.empty() && !held_by_id && closed(*user, now);
    if (attempt.stranger_ && strangers_left(*user, now) == 0) {
      held_by_id = true;
      attempt.stranger_ = false;
    }
    const Verdict verdicts[] = {user ? judge_pair(pair, now) : Verdict{},
                                held_by_id ? judge_user(*user, now) : Verdict{}, judge_address(address, now),
                                judge_room(address, user, now)};
    bool later = false;
    for (const Verdict& verdict : verdicts) {
      if (verdict.refused != Refused::None) {
        attempt.refused = verdict.refused;
        attempt.wait = verdict.wait;
        return attempt;
      }
      later = later || verdict.later;
    }
    if (!later) break;
    if (decided_.wait_until(lock, deadline) == std::cv_status::timeout) {
      attempt.refused = Refused::Busy;
      attempt.wait = kWaitedWait;
      return attempt;
    }
  }
  ++addresses_pending_[address];
  if (user) {
    ++users_pending_[*user];
    ++pairs_pending_[pair];
    if (attempt.stranger_) ++strangers_pending_[*user];
  }
  attempt.limiter_ = this;
  attempt.address_ = address;
  attempt.client_ = client;
  attempt.user_ = user;
  return attempt;
}

void SignInLimiter::count_user_failure(std::uint32_t user, const std::string& address, Time now) {
  auto it = users_.find(user);
  if (it == users_.end()) {
    // Room was there when the attempt began; should others have taken it
    // meanwhile, the failure is still counted, a record over the bound.
    if (address_record(address).owned.size() >= limits_.users_per_address)
      if (const std::optional<std::uint32_t> gone = victim(&address, now)) drop(*gone);
    if (users_.size() >= limits_.max_users)
      if (const std::optional<std::uint32_t> gone = victim(nullptr, now)) drop(*gone);
    it = users_.emplace(user, UserRecord{0, now, {}, address}).first;
    by_age_.emplace(now, user);
    address_record(address).owned.insert(user);
    unowned_.erase(address);
  }
  UserRecord& record = it->second;
  if (failures_now(record, now) == 0) record.failures = 0;
  ++record.failures;
  by_age_.erase({record.last_failure, user});
  record.last_failure = now;
  by_age_.emplace(now, user);
  if (record.failures <= limits_.free_failures) return;
  const unsigned doublings = std::min(record.failures - limits_.free_failures - 1, 16u);
  record.locked_until =
      now + std::min<std::chrono::seconds>(limits_.first_lock * (1u << doublings), limits_.longest_lock);
}

void SignInLimiter::finish(Attempt& attempt, Outcome outcome) {
  {
    std::lock_guard lock(mutex_);
    const Time now = clock_();
    const std::string& address = attempt.address_;
    const PairKey pair{attempt.user_.value_or(0), attempt.client_};
    release(addresses_pending_, address);
    if (attempt.user_) {
      release(users_pending_, *attempt.user_);
      release(pairs_pending_, pair);
      if (attempt.stranger_) release(strangers_pending_, *attempt.user_);
    }
    if (outcome == Outcome::Succeeded && attempt.user_) {
      // A success frees the user id.
      if (users_.contains(*attempt.user_)) drop(*attempt.user_);
      if (pairs_.contains(pair)) drop_pair(pair);
    }
    if (outcome == Outcome::Failed) {
      if (!addresses_.contains(address) && addresses_.size() >= limits_.max_addresses)
        if (auto gone = address_victim(); gone != unowned_.end()) erase_address(addresses_.find(*gone));
      AddressRecord& record = address_record(address);
      refill(record, now);
      ++record.spent;
      if (attempt.user_) {
        count_user_failure(*attempt.user_, address, now);
        count_pair_failure(pair, now);
        if (attempt.stranger_) {
          UserRecord& id_record = users_.at(*attempt.user_);
          if (id_record.strangers++ == 0) id_record.strangers_refilled = now;
        }
      }
    }
    forget_address_if_clear(address);
    attempt.limiter_ = nullptr;
  }
  decided_.notify_all();
}

void SignInLimiter::count_pair_failure(const PairKey& pair, Time now) {
  auto it = pairs_.find(pair);
  if (it == pairs_.end()) {
    // At the bound the oldest that holds no lock, is not one failure from
    // one and has no attempt under way makes room; when none may, the
    // record is kept over the bound: each such record took five failures
    // of its own, which the addresses' budgets bound.
    if (pairs_.size() >= limits_.max_users)
      for (const auto& [when, old] : pairs_by_age_) {
        const PairRecord& record = pairs_.at(old);
        if (now >= record.locked_until &&
            (now - record.last_failure > limits_.memory || record.failures < limits_.free_failures) &&
            pending_of(pairs_pending_, old) == 0) {
          drop_pair(PairKey(old));
          break;
        }
      }
    it = pairs_.emplace(pair, PairRecord{0, now, {}}).first;
    pairs_by_age_.emplace(now, pair);
  }
  PairRecord& record = it->second;
  if (now - record.last_failure > limits_.memory) record.failures = 0;
  ++record.failures;
  pairs_by_age_.erase({record.last_failure, pair});
  record.last_failure = now;
  pairs_by_age_.emplace(now, pair);
  if (record.failures <= limits_.free_failures) return;
  const unsigned doublings = std::min(record.failures - limits_.free_failures - 1, 16u);
  record.locked_until =
      now + std::min<std::chrono::seconds>(limits_.first_lock * (1u << doublings), limits_.longest_lock);
}

void SignInLimiter::drop_pair(const PairKey& pair) {
  auto it = pairs_.find(pair);
  pairs_by_age_.erase({it->second.last_failure, pair});
  pairs_.erase(it);
}

void SignInLimiter::drop(std::uint32_t user) {
  auto it = users_.find(user);
  const std::string owner = std::move(it->second.owner);
  by_age_.erase({it->second.last_failure, user});
  users_.erase(it);
  if (auto own = addresses_.find(owner); own != addresses_.end()) {
    own->second.owned.erase(user);
    if (own->second.owned.empty()) unowned_.insert(owner);
  }
  forget_address_if_clear(owner);
}

void SignInLimiter::forget_address_if_clear(const std::string& address) {
  auto it = addresses_.find(address);
  if (it == addresses_.end()) return;
  refill(it->second, clock_());
  if (it->second.spent == 0 && it->second.owned.empty() && pending_of(addresses_pending_, address) == 0)
    erase_address(it);
}

std::size_t SignInLimiter::users_kept() const {
  std::lock_guard lock(mutex_);
  return users_.size();
}

std::size_t SignInLimiter::addresses_kept() const {
  std::lock_guard lock(mutex_);
  return addresses_.size();
}

}  // namespace ventarw::web
