// Rate limiting of failed sign-ins, by user id (its number, however it was
// typed) and the client (the caller's address, or a device cookie the
// server signed for that user), and by the caller's address. A user id has a
// few free failures from a client, then each further one locks it for that
// client twice as long as the last, up to a ceiling; the id's failures from
// all clients lock it in the same way for every client that has failed for
// it lately, but not for one that has not (the owner elsewhere) nor for a
// device cookie: a stranger cannot keep the owner out. Clients new to a
// locked id have a budget of their own per id that refills slowly, so that
// guesses from many addresses stay few. A success frees the id. An address only slows down: it has a budget of failures
// that refills, and is refused for a few seconds when spent, so that callers sharing an address are never locked out
// for long.
//
// A failure is counted before the password is checked: each attempt holds a
// reserved failure, handed back on success, so that guesses sent at once
// wait for the ones ahead of them to be decided and find the lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace ventarw::web {

class SignInLimiter {
 public:
  using Time = std::chrono::steady_clock::time_point;
  using Clock = std::function<Time()>;

  // Failures a user id may have before it is locked.
  static constexpr unsigned kFreeFailures = 5;

  struct Limits {
    // Failures a user id may have before it is locked, and its locks.
    unsigned free_failures = kFreeFailures;
    std::chrono::seconds first_lock{1};
    std::chrono::seconds longest_lock{300};
    // A user id with no failure for this long starts again.
    std::chrono::minutes memory{15};
    // Failures an address may have at once; one is forgiven each refill.
    unsigned address_budget = 30;
    std::chrono::seconds address_refill{2};
    // Failures a locked user id takes from clients new to it (that have not
    // failed for it lately), and how often one of them is forgiven.
    unsigned stranger_budget = 10;
    std::chrono::seconds stranger_refill{60};
    // User ids with failures kept at most, and of those first failed from one address.
    std::size_t max_users = 10000;
    std::size_t users_per_address = 32;
    std::size_t max_addresses = 10000;
    // How long an attempt waits for the ones ahead of it before it is refused.
    std::chrono::milliseconds longest_wait{10000};
  };

  // Who an attempt is refused for; the page says so, and for how long.
  enum class Refused {
    None,
    User,     // the user id is locked
    Address,  // the address has spent its budget
    Busy,     // no room to count the failure, or waited too long
  };

  class Attempt {
   public:
    Attempt() = default;
    Attempt(Attempt&& other) noexcept;
    Attempt& operator=(Attempt&& other) noexcept;
    // An attempt left undecided (the host failed) gives its reservation back.
    ~Attempt();

    bool allowed() const { return refused == Refused::None; }
    void failed();
    void succeeded();

    Refused refused = Refused::None;
    std::chrono::seconds wait{0};  // when refused: until it may be tried again

   private:
    friend class SignInLimiter;
    SignInLimiter* limiter_ = nullptr;
    std::string address_;
    std::string client_;     // the address, or "device:" and the device's key
    bool stranger_ = false;  // new to the locked id: spends of its strangers' budget
    std::optional<std::uint32_t> user_;
  };

  SignInLimiter() : SignInLimiter(Limits{}) {}
  explicit SignInLimiter(
      Limits limits, Clock clock = [] { return std::chrono::steady_clock::now(); });

  // Reserves a failure for the address and the user id (none: what was typed
  // is no user id), waiting while attempts ahead would decide a lock.
  // `device`: the key of a device cookie signed for that user, when the
  // caller brought one; the client is then the device, not the address.
  Attempt begin(std::string_view address, std::optional<std::uint32_t> user, std::string_view device = {});

  const Limits& limits() const { return limits_; }
  // Kept records, for tests of the bounds.
  std::size_t users_kept() const;
  std::size_t addresses_kept() const;

 private:
  struct UserRecord {
    unsigned failures = 0;
    Time last_failure{};
    Time locked_until{};
    std::string owner;       // the address of its first failure
    unsigned strangers = 0;  // failures from clients new to it while it was locked, not yet forgiven
    Time strangers_refilled{};
  };
  struct AddressRecord {
    unsigned spent = 0;             // failures not yet forgiven
    Time refilled{};                // when the last one was forgiven
    std::set<std::uint32_t> owned;  // the user records it made
  };
  // A user id's failures from one client.
  using PairKey = std::pair<std::uint32_t, std::string>;
  struct PairRecord {
    unsigned failures = 0;
    Time last_failure{};
    Time locked_until{};
  };
  // What one key says about an attempt.
  struct Verdict {
    Refused refused = Refused::None;
    std::chrono::seconds wait{0};
    bool later = false;  // attempts ahead would decide it: wait for them
  };

  Verdict judge_user(std::uint32_t user, Time now) const;
  Verdict judge_pair(const PairKey& pair, Time now) const;
  // Whether the client failed for the user id lately.
  bool failed_lately(const PairKey& pair, Time now) const;
  // Whether the id is locked or one failure from a lock; and how many
  // clients new to it may still try it.
  bool closed(std::uint32_t user, Time now) const;
  unsigned strangers_left(std::uint32_t user, Time now);
  void count_pair_failure(const PairKey& pair, Time now);
  void drop_pair(const PairKey& pair);
  Verdict judge_address(const std::string& address, Time now);
  Verdict judge_room(const std::string& address, std::optional<std::uint32_t> user, Time now) const;
  enum class Outcome { Failed, Succeeded, Abandoned };
  void finish(Attempt& attempt, Outcome outcome);
  void count_user_failure(std::uint32_t user, const std::string& address, Time now);
  void refill(AddressRecord& record, Time now) const;
  unsigned failures_now(const UserRecord& record, Time now) const;
  bool evictable(std::uint32_t user, Time now) const;
  // The user record to drop to make room, of one address or of any; nothing when none may go.
  std::optional<std::uint32_t> victim(const std::string* owner, Time now) const;
  // An address record that may go to make room; end() when none may.
  std::set<std::string>::const_iterator address_victim() const;
  AddressRecord& address_record(const std::string& address);
  void erase_address(std::map<std::string, AddressRecord>::iterator it);
  void drop(std::uint32_t user);
  void forget_address_if_clear(const std::string& address);

  Limits limits_;
  Clock clock_;
  mutable std::mutex mutex_;
  std::condition_variable decided_;
  std::map<std::uint32_t, UserRecord> users_;
  std::map<std::string, AddressRecord> addresses_;
  // Indexes that keep making room cheap under a flood: user records by their
  // last failure, and the addresses that own no user record.
  std::set<std::pair<Time, std::uint32_t>> by_age_;
  std::set<std::string> unowned_;
  // Attempts under way, by key; a key leaves when its count is 0.
  std::map<std::uint32_t, unsigned> users_pending_;
  std::map<std::string, unsigned> addresses_pending_;
  // The same by user id and client, at most max_users of them.
  std::map<PairKey, PairRecord> pairs_;
  std::set<std::pair<Time, PairKey>> pairs_by_age_;
  std::map<PairKey, unsigned> pairs_pending_;
  std::map<std::uint32_t, unsigned> strangers_pending_;
};

}  // namespace ventarw::web
