// The parts a sign-in goes through, on their own: the typed id read to its
// number, the limiter on a clock of the test's own (locks, the address's
// budget, attempts that wait for the ones ahead, the bounds of its table),
// the session table's one session per user, the sign-in cookie, the request
// guard and the caller's address behind a proxy.
#include "emulator/web/client_address.h"
#include "emulator/web/device_cookie.h"
#include "emulator/web/request_guard.h"
#include "emulator/web/secrets.h"
#include "emulator/web/sessions.h"
#include "emulator/web/sign_in_check.h"
#include "emulator/web/sign_in_limiter.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <atomic>
#include <cstring>
#include <future>
#include <thread>

namespace {

using namespace ventarw::web;
using namespace std::chrono_literals;
using Refused = SignInLimiter::Refused;

// Leading zeros and blanks around the digits must not make a second id: the limiter keeps its
// failures per number, so "57", "057" and " 57" have to give the same one, or each spelling would
// bring free failures of its own.
TEST(SignInId, ATypedIdIsReadToItsNumber) {
  // Columns: id, typed, number (-1: no user id).
  struct Case {
    const char* id;
    const char* typed;
    // Wider than the 32-bit id, so that -1 can mark a refused text while 4294967295 is still held
    // as itself.
    long long number;
  };
  // The two rows at the upper end are 2^32 - 1, which still fits an id, and one more, which must
  // be refused and not wrap round to user 0. The last row has the value 57 but is refused for its
  // length alone, while the shorter run of zeros above it is read.
  const Case kCases[] = {
      // clang-format off
      {"plain",               "57",                 57},
      {"leading zero",        "057",                57},
      {"leading zeros",       "0057",               57},
      {"many zeros",          "00000000000000057",  57},
      {"blanks around",       " 57\t",              57},
      {"zero",                "0",                  0},
      {"largest",             "4294967295",         4294967295},
      {"too large",           "4294967296",         -1},
      {"empty",               "",                   -1},
      {"blank",               "  ",                 -1},
      {"letters",             "x",                  -1},
      {"digits then letters", "57x",                -1},
      {"minus",               "-1",                 -1},
      {"plus",                "+57",                -1},
      {"blank inside",        "5 7",                -1},
      {"hex",                 "0x39",               -1},
      {"too long to read",    "000000000000000000000000000000057", -1},
      // clang-format on
  };
  for (const Case& c : kCases) {
    const std::optional<std::uint32_t> parsed = parse_user_id(c.typed);
    // Zero is an id like any other, so the sign of the expected number tells the cases apart, and
    // the result is tested for holding a value, not for being nonzero.
    if (c.number < 0) {
      EXPECT_FALSE(parsed) << c.id << ": \"" << c.typed << "\"";
    } else {
      // ASSERT, because the next line dereferences the optional, which is undefined when it is
      // empty.
      ASSERT_TRUE(parsed) << c.id << ": \"" << c.typed << "\"";
      EXPECT_EQ(*parsed, c.number) << c.id;
    }
  }
}

TEST(SignInId, ARefusalSaysHowLongToWait) {
  // Columns: who, wait, text expected in the sentence.
  struct Case {
    Refused refused;
    std::chrono::seconds wait;
    const char* says;
  };
  // Waits of a minute or more are told in whole minutes, rounded up: 61 s gives 2 minutes, since
  // "1 minute" would send the user back a second too early. The rows with 1 second and 1 minute
  // also check the singular.
  const Case kCases[] = {
      // clang-format off
      {Refused::User,    1s,   "for this user id. Wait 1 second, then try again."},
      {Refused::User,    16s,  "Wait 16 seconds,"},
      {Refused::User,    300s, "Wait 5 minutes,"},
      {Refused::User,    61s,  "Wait 2 minutes,"},
      {Refused::Address, 2s,   "from your address. Wait 2 seconds,"},
      {Refused::Busy,    60s,  "at once. Wait 1 minute,"},
      // clang-format on
  };
  for (const Case& c : kCases) {
    SignInResult result;
    result.kind = SignInResult::Kind::Refused;
    result.refused = c.refused;
    result.wait = c.wait;
    const std::string text = refusal_text(result);
    // Looks for a part of the sentence, so the wording around it may change without breaking the
    // test.
    EXPECT_NE(text.find(c.says), std::string::npos) << c.wait.count() << " s: " << text;
  }
}

// The limiter on a clock the test moves.
class Limiter : public ::testing::Test {
 protected:
  // The clock handed over reads now_ through the fixture at each call, so a limiter already made
  // sees every later step of the test. For the same reason it must not outlive the fixture.
  std::unique_ptr<SignInLimiter> make(SignInLimiter::Limits limits = {}) {
    return std::make_unique<SignInLimiter>(limits, [this] { return now_; });
  }
  // One failed attempt; false when it was refused.
  static bool fail(SignInLimiter& limiter, const std::string& address, std::optional<std::uint32_t> user) {
    // The attempt is decided before it goes out of scope. One that is only dropped counts as no
    // failure, so without the call to failed() the loops built on this helper would never reach a
    // lock.
    SignInLimiter::Attempt attempt = limiter.begin(address, user);
    if (!attempt.allowed()) return false;
    attempt.failed();
    return true;
  }
  // The attempt is a temporary that ends undecided with this statement, which gives its
  // reservation back. A test can therefore ask as often as it likes without bringing a lock nearer
  // or spending a budget.
  static Refused refused(SignInLimiter& limiter, const std::string& address, std::optional<std::uint32_t> user) {
    return limiter.begin(address, user).refused;
  }
  // Fails `user` from `address` until it is locked.
  static void lock(SignInLimiter& limiter, const std::string& address, std::uint32_t user) {
    // Runs one time more than there are free failures, since it is the failure past them that
    // locks: with five free, the sixth. The id must have no failures yet, or the lock comes early
    // and a later round is refused. The function returns void because ASSERT needs that; a failed
    // ASSERT leaves only this helper, not the test that called it.
    for (unsigned i = 0; i <= limiter.limits().free_failures; ++i) ASSERT_TRUE(fail(limiter, address, user)) << i;
    ASSERT_EQ(refused(limiter, address, user), Refused::User);
  }

  // Starts a day after the clock's zero, so a time point left at its default lies well in the
  // past. The limiter reads this without a lock, possibly on another thread, so it must not be
  // moved while an attempt started with std::async is still running.
  SignInLimiter::Time now_ = SignInLimiter::Time{} + 24h;
};

// The count belongs to the id and the lock doubles with each failure past the free ones: the sixth
// locks for 1 s, the seventh for 2 s. The end of a lock does not reset the count, which is why one
// failure from yet another address locks the id again at once.
TEST_F(Limiter, LocksAnIdAfterItsFreeFailuresAndDoublesTheLock) {
  auto limiter = make();
  for (unsigned i = 0; i < limiter->limits().free_failures; ++i) EXPECT_TRUE(fail(*limiter, "1.2.3.4", 57)) << i;
  EXPECT_TRUE(fail(*limiter, "1.2.3.4", 57)) << "the failure past the free ones is still tried";
  const SignInLimiter::Attempt locked = limiter->begin("1.2.3.4", 57);
  EXPECT_EQ(locked.refused, Refused::User);
  EXPECT_EQ(locked.wait, 1s);
  EXPECT_EQ(refused(*limiter, "5.6.7.8", 57), Refused::None)
      << "a stranger's lock does not hold a client new to the id";
  EXPECT_EQ(refused(*limiter, "1.2.3.4", 102), Refused::None) << "one id's lock is not the address's";
  // A lock of 1 s is over when exactly 1 s has passed, not a moment later.
  now_ += 1s;
  EXPECT_TRUE(fail(*limiter, "1.2.3.4", 57));
  EXPECT_EQ(limiter->begin("1.2.3.4", 57).wait, 2s);
  now_ += 2s;
  EXPECT_EQ(refused(*limiter, "1.2.3.4", 57), Refused::None);
  EXPECT_TRUE(fail(*limiter, "9.9.9.9", 57)) << "new to the id, one failure from a lock";
  EXPECT_EQ(refused(*limiter, "9.9.9.9", 57), Refused::User) << "the id's lock holds a client that failed for it";
}

// A stranger's guesses lock the stranger out, not the owner: a client that
// has not failed for the id, or brings a device cookie, is let through to
// the password; clients new to a locked id have a budget of their own.
TEST_F(Limiter, AStrangerCannotKeepTheOwnerOut) {
  auto limiter = make();
  // Asks for user 57 with a device key as the third argument and drops the attempt, so these
  // questions leave no failure behind either.
  const auto device = [&](const std::string& address, const char* key) {
    return limiter->begin(address, 57, key).refused;
  };
  lock(*limiter, "A", 57);
  EXPECT_EQ(refused(*limiter, "A", 57), Refused::User) << "the stranger's address";
  EXPECT_EQ(refused(*limiter, "B", 57), Refused::None) << "the owner's address, with no failures";
  EXPECT_EQ(device("A", "owner's"), Refused::None) << "the owner's browser at the stranger's address";
  // Clients new to the id, one guess each, spend its strangers' budget.
  const unsigned budget = limiter->limits().stranger_budget;
  // Each round uses an address not seen before. A repeated one would be held by its own earlier
  // failure for the id and would not show what the shared budget lets through.
  for (unsigned i = 0; i < budget; ++i) EXPECT_TRUE(fail(*limiter, "new " + std::to_string(i), 57)) << i;
  EXPECT_EQ(refused(*limiter, "B", 57), Refused::User) << "guesses from many addresses stay few";
  EXPECT_EQ(device("B", "owner's"), Refused::None) << "a device cookie is held by its own failures alone";
  // One refill period gives back a single stranger's attempt. The clock also passes the end of the
  // first lock only if the refill is as long as that lock, so the check below rests on the budget,
  // not on the lock.
  now_ += limiter->limits().stranger_refill;
  EXPECT_EQ(refused(*limiter, "B", 57), Refused::None) << "one is forgiven each refill";
  // A device's failures lock that device, not another.
  for (unsigned i = 0; i <= limiter->limits().free_failures; ++i) {
    // A fresh address and key, so the failures counted here are this device's own. It gets the
    // full number of free failures although the id has already been locked by others.
    SignInLimiter::Attempt attempt = limiter->begin("C", 57, "stolen");
    ASSERT_TRUE(attempt.allowed()) << i;
    attempt.failed();
  }
  EXPECT_EQ(device("C", "stolen"), Refused::User);
  EXPECT_EQ(device("C", "owner's"), Refused::None);
  // The owner's success frees the id, but the stranger's failures stay its
  // own: its lock has run out, and one more failure locks it again.
  limiter->begin("B", 57).succeeded();
  EXPECT_EQ(refused(*limiter, "D", 57), Refused::None);
  EXPECT_TRUE(fail(*limiter, "A", 57));
  EXPECT_EQ(refused(*limiter, "A", 57), Refused::User);
}

TEST(DeviceCookiesTest, OnlyACookieMadeHereForThatUserAndStillGoodGivesItsKey) {
  const TokenSigner signer;
  // Each signer has a key of its own, so what one signs the other does not accept.
  const TokenSigner other_server;
  const DeviceCookies devices(signer);
  const DeviceCookies others(other_server);
  // Taken once and used for making and checking alike, so the time the test itself takes cannot
  // move a row across the end of the lifetime.
  const DeviceCookies::Time now = std::chrono::system_clock::now();
  const std::string cookie = devices.make(57, now);
  const std::string key = devices.key_of(cookie, 57, now);
  EXPECT_EQ(key.size(), kTokenLength);
  std::string tampered = cookie;
  // The cookie begins with the user id in digits, so changing the first character turns 57 into
  // 87. The row below also asks for user 87: the ids then agree, and only the signature is left to
  // refuse it.
  tampered[0] = '8';  // user 87
  // Columns: id, cookie, user, when.
  struct Case {
    const char* id;
    std::string cookie;
    std::uint32_t user;
    DeviceCookies::Time when;
  };
  const Case kCases[] = {
      // clang-format off
      {"another user's id typed",  cookie,               102, now},
      {"the user changed in it",   tampered,             87,  now},
      {"run out",                  cookie,               57,  now + DeviceCookies::kLifetime + 1s},
      {"another server's",         others.make(57, now), 57,  now},
      {"no cookie",                "",                   57,  now},
      {"not one at all",           "57.9999999999.x.y",  57,  now},
      // clang-format on
  };
  // An empty key is the answer for every refusal. The first and third rows use the very cookie
  // that gave a full key above, so only the user or the time can be what refuses it.
  for (const Case& c : kCases) EXPECT_EQ(devices.key_of(c.cookie, c.user, c.when), "") << c.id;
}

TEST_F(Limiter, ASuccessFreesTheIdAndOldFailuresAreForgotten) {
  auto limiter = make();
  lock(*limiter, "a", 57);
  now_ += 1s;
  limiter->begin("b", 57).succeeded();
  // As many failures as are free, all from the address that signed in. Had the six earlier ones
  // still counted, the first of these would lock the id and the second would be refused.
  for (unsigned i = 0; i < limiter->limits().free_failures; ++i) EXPECT_TRUE(fail(*limiter, "b", 57)) << i;
  EXPECT_EQ(refused(*limiter, "b", 57), Refused::None) << "the success made its failures free again";
  EXPECT_TRUE(fail(*limiter, "b", 57));
  // Long enough for the sixth failure's lock to end and for the failures behind it to be
  // forgotten. If they were still counted, the next failure would be the seventh and lock the id;
  // that it does not shows the count began again at one.
  now_ += limiter->limits().memory + 1s;
  EXPECT_TRUE(fail(*limiter, "b", 57));
  EXPECT_EQ(refused(*limiter, "b", 57), Refused::None) << "failures older than the memory no longer count";
}

TEST_F(Limiter, AttemptsUnderWayCountAsFailuresUntilDecided) {
  auto limiter = make();
  std::vector<SignInLimiter::Attempt> ahead;
  // All of these can be under way together, because even if every one fails the id is not yet
  // locked. None of them has to wait, so they can be begun on the test's own thread.
  for (unsigned i = 0; i < limiter->limits().free_failures; ++i) {
    ahead.push_back(limiter->begin("a", 57));
    ASSERT_TRUE(ahead.back().allowed()) << i;
  }
  // One more could, with the five ahead failing, lock the id: it waits.
  auto next = std::async(std::launch::async, [&] { return limiter->begin("a", 57); });
  // The 200 ms are real time, not the test's clock: running into the timeout shows that begin() is
  // blocked. This is an EXPECT because returning here would hang: the future would be destroyed
  // before the attempts ahead, its destructor waits for its thread, and that thread waits for
  // those attempts.
  EXPECT_EQ(next.wait_for(200ms), std::future_status::timeout);
  for (SignInLimiter::Attempt& attempt : ahead) attempt.failed();
  SignInLimiter::Attempt sixth = next.get();
  ASSERT_TRUE(sixth.allowed()) << "the five failed, the id is not locked yet: the sixth is tried";
  // Five failures and one attempt under way could make six, so this one has to wait for the
  // outcome. If it were let through, guesses sent side by side would all be tried before the first
  // lock took hold.
  auto seventh = std::async(std::launch::async, [&] { return limiter->begin("a", 57); });
  EXPECT_EQ(seventh.wait_for(200ms), std::future_status::timeout) << "past the free failures, one at a time";
  sixth.failed();
  EXPECT_EQ(seventh.get().refused, Refused::User) << "the sixth locked the id before the seventh was tried";
}

TEST_F(Limiter, AnAttemptLeftUndecidedGivesItsReservationBack) {
  auto limiter = make();
  // Spends all the free failures, so that a single reservation is enough to block the next
  // attempt. With fewer, a reservation that was never given back would go unnoticed.
  for (unsigned i = 0; i < limiter->limits().free_failures; ++i) ASSERT_TRUE(fail(*limiter, "a", 57));
  { SignInLimiter::Attempt abandoned = limiter->begin("a", 57); }  // the host failed meanwhile
  auto next = std::async(std::launch::async, [&] { return limiter->begin("a", 57); });
  ASSERT_EQ(next.wait_for(2s), std::future_status::ready) << "nothing is under way any more";
  // Being allowed shows more than the end of the wait: had the abandoned attempt counted as a
  // failure, it would have been the sixth and the answer a lock.
  EXPECT_TRUE(next.get().allowed());
}

TEST_F(Limiter, AnAddressIsSlowedForSecondsAndLocksNoId) {
  SignInLimiter::Limits limits;
  limits.address_budget = 3;
  limits.address_refill = 2s;
  auto limiter = make(limits);
  // Twenty sign-ins against a budget of three: if a success kept what it reserved, the fourth
  // would already be refused. Each uses another id, so no count for an id plays a part.
  for (int i = 0; i < 20; ++i) limiter->begin("a", 1000 + i).succeeded();
  for (std::uint32_t id : {1u, 2u}) EXPECT_TRUE(fail(*limiter, "a", id)) << "successes spend nothing: " << id;
  EXPECT_TRUE(fail(*limiter, "a", std::nullopt)) << "what is no user id counts against the address";
  // The budget of three is gone: one failure each for ids 1 and 2, and one without an id. Id 3 has
  // no failures, so the refusal can come from the address alone, and the wait is the one refill
  // until a failure is forgiven.
  const SignInLimiter::Attempt spent = limiter->begin("a", 3);
  EXPECT_EQ(spent.refused, Refused::Address);
  EXPECT_EQ(spent.wait, 2s);
  EXPECT_EQ(refused(*limiter, "b", 1), Refused::None) << "the ids the address tried are not locked";
  EXPECT_EQ(refused(*limiter, "b", 3), Refused::None) << "another address is not slowed";
  now_ += 2s;
  EXPECT_TRUE(fail(*limiter, "a", 3)) << "one failure forgiven, one more tried";
  EXPECT_EQ(refused(*limiter, "a", 4), Refused::Address);
  // Three refills of 2 s, enough to forgive all three failures the budget holds.
  now_ += 6s;
  EXPECT_EQ(refused(*limiter, "a", 4), Refused::None);
}

TEST_F(Limiter, AttemptsBeyondAnAddresssBudgetWaitForTheOnesUnderWay) {
  // Callers behind one address signing in together with the right password
  // are not refused: each hands its reservation back.
  SignInLimiter::Limits limits;
  limits.address_budget = 3;
  auto limiter = make(limits);
  std::vector<SignInLimiter::Attempt> ahead;
  // Three different ids, and a fourth below, each with no failures, so no count for an id can be
  // the cause of the wait. The three reservations together use up the address's budget.
  for (std::uint32_t id = 1; id <= 3; ++id) ahead.push_back(limiter->begin("proxy", id));
  auto fourth = std::async(std::launch::async, [&] { return limiter->begin("proxy", 4); });
  EXPECT_EQ(fourth.wait_for(200ms), std::future_status::timeout);
  // One reservation handed back is enough for the fourth, though the other two are still
  // undecided.
  ahead.front().succeeded();
  EXPECT_TRUE(fourth.get().allowed());
}

TEST_F(Limiter, ALockIsNeverDroppedToMakeRoom) {
  SignInLimiter::Limits limits;
  limits.max_users = 8;
  limits.users_per_address = 2;
  limits.max_addresses = 64;
  // With the default budget, "anyone" below would be let through as new to the id, and the answer
  // would not tell whether the lock is still in the table.
  limits.stranger_budget = 0;  // so that the id's own lock holds every client
  auto limiter = make(limits);
  lock(*limiter, "victim's", 57);
  // Columns: id, addresses, ids each tries once.
  struct Flood {
    const char* id;
    int addresses;
    int ids_each;
  };
  const Flood kFloods[] = {
      // clang-format off
      {"many addresses, two ids each", 1000, 2},
      {"one address, many ids",        1,    500},
      {"many addresses, many ids",     200,  20},
      // clang-format on
  };
  // Runs on through all floods, so each attempt names an id not used before and wants a new
  // record: 2000, then 500, then 4000 of them for a table of 8. The numbers start far above 57 and
  // never touch the locked id.
  std::uint32_t next_id = 1000;
  for (const Flood& flood : kFloods) {
    for (int a = 0; a < flood.addresses; ++a)
      for (int i = 0; i < flood.ids_each; ++i) fail(*limiter, std::string(flood.id) + std::to_string(a), next_id++);
    // This address has never failed for 57, so the refusal can come only from the id's record. Had
    // the flood pushed that record out, the id would count as new here. The clock stands still
    // throughout, so the lock cannot have run out either.
    EXPECT_EQ(refused(*limiter, "anyone", 57), Refused::User) << flood.id;
    EXPECT_LE(limiter->users_kept(), limits.max_users) << flood.id;
    EXPECT_LE(limiter->addresses_kept(), limits.max_addresses) << flood.id;
  }
}

TEST_F(Limiter, WhenNoRecordMayGoANewIdIsRefusedNotALockDropped) {
  SignInLimiter::Limits limits;
  // Two records in all and one per address, so two locks made from two addresses fill the table,
  // and the checks below meet each limit in turn: first the address's share, then the whole table.
  limits.max_users = 2;
  limits.users_per_address = 1;
  limits.stranger_budget = 0;
  auto limiter = make(limits);
  lock(*limiter, "a", 57);
  EXPECT_EQ(refused(*limiter, "a", 58), Refused::Address) << "the address's one record is a lock";
  lock(*limiter, "b", 58);
  EXPECT_EQ(refused(*limiter, "c", 59), Refused::Busy) << "the table is full of locks";
  // Id 57 already has its record, so a full table does not matter and the answer is its lock. Id
  // 59 needs a new record, and that is what gets Busy.
  EXPECT_EQ(refused(*limiter, "c", 57), Refused::User);
  EXPECT_EQ(refused(*limiter, "c", std::nullopt), Refused::None) << "what needs no record is still judged";
  now_ += limits.memory + 1s;
  EXPECT_EQ(refused(*limiter, "c", 59), Refused::None) << "forgotten locks make room";
}

// A password hash that costs next to nothing to check.
std::string quick_hash(const char* password) {
  // sodium_init() may be called again and then returns 1; only a negative result is a failure. The
  // function aborts where a test would ASSERT, because ASSERT cannot be used in a function that
  // returns a value.
  if (sodium_init() < 0) std::abort();
  char out[crypto_pwhash_STRBYTES] = {};
  // The string written holds the algorithm, its cost and the salt, so checking it later runs at
  // the same minimum cost without being told. It ends with a zero byte within
  // crypto_pwhash_STRBYTES, which lets the buffer be returned as a string. The salt is random, so
  // two calls with one password give different strings.
  if (crypto_pwhash_str_alg(out, password, std::strlen(password), crypto_pwhash_OPSLIMIT_MIN,
                            crypto_pwhash_MEMLIMIT_MIN, crypto_pwhash_ALG_ARGON2ID13) != 0)
    std::abort();
  return out;
}

TEST(SignInCheckTest, WhatNeedsNoHashIsRefusedWithoutOneAndCounted) {
  SignInCheck check;
  const std::string hash = quick_hash("right");
  std::atomic<int> hashes{0};
  // Stands in for the user table and knows only user 57. It counts each call, which is how the
  // rows below tell a refusal made before the lookup from one made after it.
  const SignInCheck::HashOf hash_of = [&](std::uint32_t id) -> std::optional<std::string> {
    ++hashes;
    return id == 57 ? std::optional<std::string>(hash) : std::nullopt;
  };
  // One character past the longest password accepted, the shortest that must be turned away
  // unread.
  const std::string too_long(kMaxPasswordLength + 1, 'x');
  // Columns: id, typed user id, password, outcome, hash looked up.
  struct Case {
    const char* id;
    const char* user;
    std::string password;
    SignInResult::Kind kind;
    int hashes;
  };
  const Case kCases[] = {
      // clang-format off
      {"right, leading zero",  "057", "right",  SignInResult::Kind::Accepted, 1},
      {"wrong",                "57",  "wrong",  SignInResult::Kind::Wrong,    1},
      {"unknown id",           "58",  "right",  SignInResult::Kind::Wrong,    1},
      {"no number",            "x",   "right",  SignInResult::Kind::Wrong,    0},
      {"password too long",    "57",  too_long, SignInResult::Kind::Wrong,    0},
      // clang-format on
  };
  // The rows share one limiter and one address, so their order matters: the failures pile up from
  // row to row. Two of them are for id 57, the wrong password and the over-long one, and both come
  // after the row that signs in.
  for (const Case& c : kCases) {
    hashes = 0;
    const SignInResult result = check.attempt("a", c.user, c.password, hash_of);
    EXPECT_EQ(result.kind, c.kind) << c.id;
    EXPECT_EQ(hashes, c.hashes) << c.id;
  }
  // The over-long passwords lock the id like any failure, and the lock holds for "0057" too.
  for (int i = 0; i < 5; ++i) check.attempt("b", "57", too_long, hash_of);
  // The five failures just made would not lock the id by themselves, as five are free. The two for
  // 57 left by the table count as well, so the fourth of them is the id's sixth and locks it. The
  // password that follows is the right one: the lock must answer before any lookup.
  hashes = 0;
  const SignInResult locked = check.attempt("b", "0057", "right", hash_of);
  EXPECT_EQ(locked.kind, SignInResult::Kind::Refused);
  EXPECT_EQ(locked.refused, Refused::User);
  EXPECT_EQ(hashes, 0);
}

TEST(SessionTableTest, ASecondSessionOfAUserDisplacesTheFirst) {
  const SteadyTime t0{};
  SessionTable table(3, true);
  const SessionTable::Created first = table.create(57, t0);
  ASSERT_TRUE(first.session);
  EXPECT_FALSE(first.displaced);
  const SessionTable::Created second = table.create(57, t0);
  ASSERT_TRUE(second.session);
  // The session pushed out is handed to the caller, while the table itself no longer finds it by
  // its id.
  EXPECT_EQ(second.displaced, first.session);
  EXPECT_EQ(table.find(first.session->id), nullptr);
  EXPECT_EQ(table.size(), 1u);
  EXPECT_FALSE(table.create(102, t0).displaced) << "another user";
  // Removing a session must also clear the user's entry. If it stayed, the next sign-in of 57
  // would report a session displaced that had already ended.
  table.remove(second.session->id);
  EXPECT_FALSE(table.create(57, t0).displaced) << "a session removed is forgotten for its user";
  EXPECT_EQ(table.size(), 2u);
  // Both sessions left were last used at t0, before the time given here, so both go. This is the
  // second way a session can end, and it has to clear the user's entry too.
  table.remove_idle(t0 + 1s);
  EXPECT_EQ(table.size(), 0u);
  EXPECT_FALSE(table.create(57, t0).displaced) << "nor is an idle one that ended";
}

TEST(SessionTableTest, AUserSigningInAgainFitsInAFullTable) {
  const SteadyTime t0{};
  SessionTable table(2, true);
  table.create(57, t0);
  table.create(102, t0);
  EXPECT_FALSE(table.create(103, t0).session) << "full";
  // The user's old session has to make room before the table's size is checked. Checked the other
  // way round, the first of these would fail, as user 103 did above.
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(table.create(57, t0).session) << i;
  EXPECT_EQ(table.size(), 2u);
}

TEST(SessionTableTest, WithoutOnePerUserSessionsOfAUserAddUp) {
  // The second argument is left out, and by default a user may hold several sessions.
  SessionTable table(3);
  const SteadyTime t0{};
  table.create(57, t0);
  EXPECT_FALSE(table.create(57, t0).displaced);
  EXPECT_EQ(table.size(), 2u);
}

TEST(SignInCookie, OnlyACookieMintedHereGetsAFormToken) {
  const TokenSigner signer;
  const TokenSigner other;
  const std::string minted = signer.mint_cookie();
  std::string tampered = minted;
  // Picks a letter that is sure to differ from the one there. A fixed letter would now and then
  // equal the random first character and leave the cookie unchanged.
  tampered[0] = tampered[0] == 'A' ? 'B' : 'A';
  // Columns: id, cookie, minted here.
  const std::pair<const char*, std::string> kCookies[] = {
      {"minted", minted},
      {"chosen by the client", random_token()},
      {"chosen with a dot", random_token() + "." + random_token()},
      {"changed", tampered},
      {"another server's", other.mint_cookie()},
      {"empty", ""},
  };
  for (const auto& [id, cookie] : kCookies) {
    const bool ours = std::string_view(id) == "minted";
    EXPECT_EQ(signer.minted(cookie), ours) << id;
    // The form token is empty for exactly the cookies that minted() rejects, so a client cannot
    // choose a cookie itself and obtain a token to match. One row has a dot between two random
    // tokens, the shape of a real cookie, and fails only for its mark.
    EXPECT_EQ(signer.form_token(cookie).empty(), !ours) << id;
  }
  // The mark follows the first dot of the cookie. If the form token were the same text, anyone
  // holding the cookie could read the token off it.
  EXPECT_NE(signer.form_token(minted), minted.substr(minted.find('.') + 1)) << "the token is not the cookie's mark";
  EXPECT_NE(signer.mint_cookie(), minted);
}

TEST(ClientAddress, AddressesAreReadAndKeyed) {
  // Columns: text, key ("": not an address).
  const std::pair<const char*, const char*> kCases[] = {
      // clang-format off
      {"192.0.2.1",              "192.0.2.1"},
      {"::ffff:192.0.2.1",       "192.0.2.1"},
      {"[2001:db8::1]",          "2001:db8::/64"},
      {"2001:db8:0:0:ffff::9",   "2001:db8::/64"},
      {"2001:db8:0:1::1",        "2001:db8:0:1::/64"},
      {"::1",                    "::/64"},
      {"192.0.2.1:80",           ""},
      {"unknown",                ""},
      {"",                       ""},
      {"192.0.2",                ""},
      // clang-format on
  };
  for (const auto& [text, key] : kCases) {
    // IPv6 addresses are keyed by their first 64 bits, since one client commonly has a whole /64
    // and could otherwise change address for each attempt. "2001:db8:0:0:ffff::9" and
    // "2001:db8::1" share a key, while "2001:db8:0:1::1" differs in the fourth group and gets
    // another. An IPv4 address mapped into IPv6 has the key of the plain one.
    const std::optional<IpAddress> address = parse_ip(text);
    if (*key == '\0') {
      EXPECT_FALSE(address) << text;
      continue;
    }
    ASSERT_TRUE(address) << text;
    EXPECT_EQ(limiter_key(*address), key) << text;
  }
}

TEST(ClientAddress, OnlyANamedProxyForwardsTheCallersAddress) {
  const TrustedProxies proxies({"127.0.0.1", "10.0.0.2"});
  // Columns: id, peer, X-Forwarded-For lines, Forwarded lines, the caller's key.
  struct Case {
    const char* id;
    const char* peer;
    std::vector<std::string> forwarded_for;
    std::vector<std::string> forwarded;
    const char* key;
  };
  const Case kCases[] = {
      // clang-format off
      {"no proxy",                    "192.0.2.7", {},                               {},                                 "192.0.2.7"},
      {"unnamed peer's header",       "192.0.2.7", {"198.51.100.1"},                 {},                                 "192.0.2.7"},
      {"named proxy",                 "127.0.0.1", {"198.51.100.1"},                 {},                                 "198.51.100.1"},
      {"client wrote one before",     "127.0.0.1", {"1.1.1.1, 198.51.100.1"},        {},                                 "198.51.100.1"},
      {"two named proxies",           "127.0.0.1", {"198.51.100.1, 10.0.0.2"},       {},                                 "198.51.100.1"},
      {"header lines joined",         "127.0.0.1", {"1.1.1.1", "198.51.100.1"},      {},                                 "198.51.100.1"},
      {"with a port",                 "127.0.0.1", {"198.51.100.1:5000"},            {},                                 "198.51.100.1"},
      {"v6 in brackets with a port",  "127.0.0.1", {"[2001:db8::5]:443"},            {},                                 "2001:db8::/64"},
      {"proxy could not name it",     "127.0.0.1", {"unknown"},                      {},                                 "127.0.0.1"},
      {"Forwarded",                   "127.0.0.1", {},                               {"for=198.51.100.1;proto=https"},   "198.51.100.1"},
      {"Forwarded, quoted v6",        "127.0.0.1", {},                               {"for=\"[2001:db8::5]:4711\""},     "2001:db8::/64"},
      {"Forwarded, client's first",   "127.0.0.1", {},                               {"for=1.1.1.1, For=198.51.100.1"},  "198.51.100.1"},
      {"X-Forwarded-For first",       "127.0.0.1", {"198.51.100.1"},                 {"for=1.1.1.1"},                    "198.51.100.1"},
      {"nothing forwarded",           "127.0.0.1", {},                               {},                                 "127.0.0.1"},
      {"peer as mapped v6",           "::ffff:127.0.0.1", {"198.51.100.1"},          {},                                 "198.51.100.1"},
      // clang-format on
  };
  for (const Case& c : kCases)
    EXPECT_EQ(proxies.client_key(Peer{c.peer, c.forwarded_for, c.forwarded, {}}), c.key) << c.id;
  // Proxies are named by address only. A host name is refused when the list is made, so it cannot
  // sit there and silently match nobody.
  EXPECT_THROW(TrustedProxies({"proxy.example"}), std::invalid_argument);
}

TEST(RequestGuardTest, PostsFromOtherSitesAndForeignHostsUnderOpenAreRefused) {
  // Columns: id, open, method, Host, Origin, Sec-Fetch-Site, served.
  struct Case {
    const char* id;
    bool open;
    const char* method;
    const char* host;
    const char* origin;
    const char* fetch_site;
    bool served;
  };
  // A POST needs an Origin that fits the Host, where one is sent, and a Sec-Fetch-Site of
  // same-origin or none, where that is sent; either can refuse alone, as the cross-site row with a
  // matching Origin shows. Under open, even a GET must name localhost or a loopback address with
  // the server's port, because a foreign name made to resolve to this machine would look like the
  // same origin to a browser.
  const Case kCases[] = {
      // clang-format off
      {"same origin",                  false, "POST", "board.example:8080", "http://board.example:8080", "",            true},
      {"same origin, case",            false, "POST", "Board.Example:8080", "http://board.example:8080", "",            true},
      {"default port both ways",       false, "POST", "board.example",      "http://board.example",      "",            true},
      {"default port written",         false, "POST", "board.example:80",   "http://board.example",      "",            true},
      {"no browser headers",           false, "POST", "board.example:8080", "",                          "",            true},
      {"fetch site same-origin",       false, "POST", "board.example:8080", "",                          "same-origin", true},
      {"fetch site none",              false, "POST", "board.example:8080", "",                          "none",        true},
      {"foreign origin",               false, "POST", "board.example:8080", "http://evil.example",       "",            false},
      {"another port of this host",    false, "POST", "board.example:8080", "http://board.example:8081", "",            false},
      {"https behind a TLS proxy",     false, "POST", "board.example",      "https://board.example",     "",            true},
      {"null origin",                  false, "POST", "board.example:8080", "null",                      "",            false},
      {"origin with a path",           false, "POST", "board.example:8080", "http://board.example:8080/", "",           false},
      {"fetch site cross-site",        false, "POST", "board.example:8080", "http://board.example:8080", "cross-site",  false},
      {"fetch site same-site",         false, "POST", "board.example:8080", "",                          "same-site",   false},
      {"fetch site unheard of",        false, "POST", "board.example:8080", "",                          "other",       false},
      {"a GET from anywhere",          false, "GET",  "board.example:8080", "http://evil.example",       "cross-site",  true},
      {"open, localhost",              true,  "GET",  "localhost:8080",     "",                          "",            true},
      {"open, 127.0.0.1",              true,  "GET",  "127.0.0.1:8080",     "",                          "",            true},
      {"open, [::1]",                  true,  "GET",  "[::1]:8080",         "",                          "",            true},
      {"open, another loopback",       true,  "GET",  "127.0.0.2:8080",     "",                          "",            true},
      {"open, rebound name",           true,  "GET",  "evil.example:8080",  "",                          "",            false},
      {"open, name without port",      true,  "GET",  "evil.example",       "",                          "",            false},
      {"open, localhost subdomain",    true,  "GET",  "localhost.evil.example:8080", "",                 "",            false},
      {"open, another port",           true,  "GET",  "localhost:8081",     "",                          "",            false},
      {"open, no Host",                true,  "GET",  "",                   "",                          "",            false},
      {"open, loopback but cross-site", true, "POST", "localhost:8080",     "http://evil.example",       "",            false},
      // clang-format on
  };
  for (const Case& c : kCases) {
    const RequestGuard guard(c.open, TrustedProxies{});
    const RequestFacts request{c.method, 8080, c.host, c.origin, c.fetch_site, "", Peer{"127.0.0.1", {}, {}, {}}};
    // refusal() gives a reason when it turns a request away and nothing when it is served, hence
    // the negation.
    EXPECT_EQ(!guard.refusal(request).has_value(), c.served) << c.id;
  }
}

TEST(RequestGuardTest, BehindANamedProxyTheForwardedHostIsTheNameAskedFor) {
  // The Host is the one the proxy used to reach the server and does not fit the Origin; only the
  // forwarded host does. The same request goes to both guards below, so the list of named proxies
  // alone decides whether that host is believed.
  const RequestFacts request{"POST",
                             8080,
                             "127.0.0.1:8080",
                             "https://board.example",
                             "",
                             "board.example",
                             Peer{"127.0.0.1", {"198.51.100.1"}, {}, {}}};
  EXPECT_FALSE(RequestGuard(false, TrustedProxies({"127.0.0.1"})).refusal(request)) << "named proxy";
  EXPECT_TRUE(RequestGuard(false, TrustedProxies{}).refusal(request)) << "anyone's X-Forwarded-Host is not taken";
}

}  // namespace
