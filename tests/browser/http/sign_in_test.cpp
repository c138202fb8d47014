// Sign-in under attack, over HTTP: the lock-out that cannot be got round by
// how the id is typed, by guesses sent at once or by flooding the limiter's
// table; one session per caller; posts from other sites' pages and foreign
// Host names refused; the caller's address behind a proxy the sysop named.
// Hash checks are counted where the server looks up the stored hash.
#include "emulator/core/memory_store.h"
#include "emulator/web/password_check.h"
#include "emulator/web/secrets.h"
#include "emulator/web/web_server.h"
#include "platform/dos_path.h"
#include "tests/browser/http/web_client.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <latch>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ventarw::web::ServeOptions;
using ventarw::web::WebServer;

const fs::path kExamples = BRENVIK_EXAMPLES;
constexpr const char* kPassword = "correct horse";
// Users 57 and 102 have a hash that costs what a real one does (about a
// tenth of a second), so that guesses sent at once overlap; user 60's costs
// next to nothing, for tests that sign in many times.
constexpr std::uint32_t kQuickUser = 60;

std::string hash_of(const char* password, unsigned long long ops, std::size_t memory) {
  if (sodium_init() < 0) std::abort();
  char out[crypto_pwhash_STRBYTES] = {};
  if (crypto_pwhash_str_alg(out, password, std::strlen(password), ops, memory, crypto_pwhash_ALG_ARGON2ID13) != 0)
    std::abort();
  return out;
}
const std::string& real_hash() {
  static const std::string hash =
      hash_of(kPassword, crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
  return hash;
}
const std::string& quick_hash() {
  static const std::string hash = hash_of(kPassword, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
  return hash;
}

class SignInServed : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::uint32_t id : {57u, kQuickUser, 102u}) {
      ventarw::UserRecord record;
      record.ID = id;
      record.FIRST = "Caller";
      record.LAST = std::to_string(id);
      store_.save_user(record);
    }
    work_.copy_in(kExamples / "registration", "c");
    dos_map_drive('C', work_.native("c"));
  }
  void TearDown() override { stop(); }

  void serve(bool open = false, std::vector<std::string> trusted_proxies = {}) {
    ServeOptions options;
    options.listen = {"127.0.0.1", 0};
    options.open = open;
    options.plugin = BRENVIK_MODULE_FILE;
    options.module_dirs = {fs::path(BRENVIK_MODULE_FILE).parent_path()};
    options.now = ventarw::parse_iso_date_time("2026-12-22T14:05:00");
    options.argline = "C:\\REGISTER.DLG,C:\\REGISTER.RES";
    options.trusted_proxies = std::move(trusted_proxies);
    options.log = &log_;
    server_ = std::make_unique<WebServer>(options, store_, [this](std::uint32_t id) -> std::optional<std::string> {
      ++lookups_;
      if (id == kQuickUser) return quick_hash();
      if (id == 57 || id == 102) return real_hash();
      return std::nullopt;
    });
    port_ = server_->bind();
    runner_ = std::thread([this] { server_->run(); });
  }
  void stop() {
    if (server_) server_->stop();
    if (runner_.joinable()) runner_.join();
    server_.reset();
  }

  // One sign-in post from a client that already has the form; gives the reply.
  static WebClient::Reply try_sign_in(WebClient& client, const std::string& token, const std::string& user,
                                      const std::string& password) {
    return client.post("/signin", {{"token", token}, {"user", user}, {"password", password}});
  }
  static std::string form_token(WebClient& client) { return WebClient::value_of(client.get("/signin").body, "token"); }

  bool answers_written() const { return fs::exists(work_.native("c/ANSWERS.TXT")); }

  TempFolder work_;
  std::ostringstream log_;  // read once the server has stopped
  ventarw::MemoryStore store_;
  std::unique_ptr<WebServer> server_;
  std::thread runner_;
  int port_ = 0;
  std::atomic<int> lookups_{0};
};

// The registration dialog closed with OK and its defaults.
WebClient::Fields ok_form(const std::string& page) {
  return {
      {"token", WebClient::value_of(page, "token")}, {"dialog", WebClient::value_of(page, "dialog")}, {"close", "1"}};
}

bool says_how_long(const std::string& page) {
  return std::regex_search(page, std::regex("Wait [0-9]+ (second|minute)s?, then try again"));
}

TEST_F(SignInServed, AnIdTypedWithLeadingZerosIsTheLockedId) {
  serve();
  WebClient client(port_);
  const std::string token = form_token(client);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(try_sign_in(client, token, "60", "guess").status, 401) << i;
  // Columns: id, the user id as typed.
  const std::pair<const char*, const char*> kTyped[] = {
      {"as locked", "60"}, {"one zero", "060"}, {"two zeros", "0060"}, {"zeros to the brim", "0000000060"},
      {"blank", " 60"},
  };
  for (const auto& [id, typed] : kTyped) {
    const WebClient::Reply reply = try_sign_in(client, token, typed, kPassword);
    EXPECT_EQ(reply.status, 429) << id << ": \"" << typed << "\"";
    EXPECT_TRUE(says_how_long(reply.body)) << id << ": " << reply.body;
  }
  EXPECT_EQ(server_->session_count(), 0u);
}

TEST_F(SignInServed, GuessesSentAtOnceWaitForTheLockAndAreRefusedWithoutAHash) {
  serve();
  // Columns: id, user, whether the id is locked (and the lock run out) first, hashes checked.
  struct Case {
    const char* id;
    const char* user;
    bool locked_before;
    int hashes;
  };
  const Case kCases[] = {
      // clang-format off
      {"after a lock ran out", "57",  true,  1},  // the first may be tried; it locks the id again
      {"before any failure",   "102", false, 6},  // the five free failures, then one that locks
      // clang-format on
  };
  constexpr int kGuesses = 32;
  for (const Case& c : kCases) {
    if (c.locked_before) {
      WebClient client(port_);
      const std::string token = form_token(client);
      for (int i = 0; i < 6; ++i) try_sign_in(client, token, c.user, "guess");
      ASSERT_EQ(try_sign_in(client, token, c.user, "guess").status, 429) << c.id;
      std::this_thread::sleep_for(1100ms);  // the first lock is a second
    }
    std::vector<std::unique_ptr<WebClient>> clients;
    std::vector<std::string> tokens;
    for (int i = 0; i < kGuesses; ++i) {
      clients.push_back(std::make_unique<WebClient>(port_));
      tokens.push_back(form_token(*clients.back()));
    }
    lookups_ = 0;
    std::latch start(kGuesses);
    std::vector<int> statuses(kGuesses);
    std::vector<std::thread> threads;
    for (int i = 0; i < kGuesses; ++i)
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        statuses[i] = try_sign_in(*clients[i], tokens[i], c.user, "guess " + std::to_string(i)).status;
      });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(lookups_, c.hashes) << c.id;
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 401), c.hashes) << c.id;
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 429), kGuesses - c.hashes) << c.id;
  }
}

// A sign-in post sent from `source`, a loopback address of the test's
// choosing, on a connection of its own; gives the status.
int post_from(const std::string& source, int port, const std::string& cookie, const WebClient::Fields& fields) {
  const std::string boundary = "ventarwflood";
  std::string body;
  for (const auto& [name, value] : fields)
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
  body += "--" + boundary + "--\r\n";
  const std::string request =
      "POST /signin HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nCookie: ventarw_signin=" + cookie +
      "\r\nContent-Type: multipart/form-data; boundary=" + boundary +
      "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  const int sock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int status = -1;
  if (bind(sock, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0 &&
      connect(sock, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
      send(sock, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char reply[64] = {};
    std::size_t got = 0;
    while (got < 12) {
      const ssize_t n = recv(sock, reply + got, sizeof reply - 1 - got, 0);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got >= 12) status = std::atoi(reply + 9);  // "HTTP/1.1 401"
  }
  close(sock);
  return status;
}

TEST_F(SignInServed, AFloodOfOverLongPasswordsFromManyAddressesKeepsALock) {
  serve();
  WebClient client(port_);
  const std::string token = form_token(client);
  for (int i = 0; i < 6; ++i) try_sign_in(client, token, "60", "guess");
  const auto locked_at = std::chrono::steady_clock::now();
  // More failures than the limiter keeps records for, from 2400 addresses,
  // five ids each, each with a password too long to be worth a hash.
  constexpr int kAddresses = 2400;
  constexpr int kIdsEach = 5;
  const std::string too_long(2000, 'x');
  const std::string cookie = client.cookies()["ventarw_signin"];
  std::atomic<int> next{0};
  std::atomic<int> refused{0};
  std::atomic<int> lost{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int a = next++; a < kAddresses; a = next++) {
        const std::string source = "127.1." + std::to_string(a / 250) + "." + std::to_string(a % 250 + 1);
        for (int i = 0; i < kIdsEach; ++i) {
          const int status = post_from(
              source, port_, cookie,
              {{"token", token}, {"user", std::to_string(100000 + a * kIdsEach + i)}, {"password", too_long}});
          if (status == 401) ++refused;
          if (status < 0) ++lost;
        }
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(refused, kAddresses * kIdsEach) << lost << " posts got no answer";
  // The id's six failures are still known: once the lock has run out, one
  // more locks it again.
  std::this_thread::sleep_until(locked_at + 1100ms);
  EXPECT_EQ(try_sign_in(client, token, "60", "guess").status, 401);
  EXPECT_EQ(try_sign_in(client, token, "60", kPassword).status, 429);
}

TEST_F(SignInServed, SigningInAgainEndsTheEarlierSessionWithCancel) {
  serve();
  WebClient first(port_);
  ASSERT_TRUE(first.sign_in("57", kPassword));
  const std::string page = first.get("/dialog").body;
  ASSERT_NE(page.find("New caller registration"), std::string::npos) << page;
  EXPECT_EQ(first.post("/dialog/draft", ok_form(page)).status, 204);
  WebClient again(port_);
  ASSERT_TRUE(again.sign_in("057", kPassword));
  EXPECT_EQ(server_->session_count(), 1u);
  EXPECT_EQ(first.post("/dialog", ok_form(page)).status, 403) << "the earlier session has ended";
  EXPECT_EQ(first.get("/dialog").location, "/");
  EXPECT_FALSE(answers_written()) << "its dialog was closed with Cancel";
  const std::string fresh = again.get("/dialog").body;
  EXPECT_NE(WebClient::value_of(fresh, "dialog"), WebClient::value_of(page, "dialog")) << "a slot of its own";
  EXPECT_EQ(again.post("/dialog", ok_form(fresh)).status, 303);
  EXPECT_TRUE(answers_written());
  stop();
  EXPECT_NE(log_.str().find("caller 57 signed in again; the earlier session ends\nventarw: caller 57 left, the dialog "
                            "closed with Cancel\n"),
            std::string::npos)
      << log_.str();
}

TEST_F(SignInServed, AThousandSignInsOfOneUserLeaveOneSession) {
  serve();
  constexpr int kThreads = 8;
  constexpr int kEach = 125;
  // Where each sign-in was sent: the dialog, or back to the start when a
  // sign-in made at the same moment took its place before it had a slot.
  std::mutex mutex;
  std::map<std::string, int> sent_to;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      WebClient client(port_);
      for (int i = 0; i < kEach; ++i) {
        client.cookies().erase("ventarw_session");
        const WebClient::Reply reply = try_sign_in(client, form_token(client), "60", kPassword);
        std::lock_guard lock(mutex);
        ++sent_to[std::to_string(reply.status) + " " + reply.location];
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(sent_to["303 /dialog"] + sent_to["303 /"], kThreads * kEach);
  EXPECT_GT(sent_to["303 /dialog"], 0);
  EXPECT_EQ(server_->session_count(), 1u);
  WebClient other(port_);
  EXPECT_TRUE(other.sign_in("102", kPassword)) << "room for everyone else";
  EXPECT_EQ(server_->session_count(), 2u);
}

TEST_F(SignInServed, APostFromAnotherSitesPageIsRefusedAndWritesNothing) {
  serve();
  const std::string own = "http://127.0.0.1:" + std::to_string(port_);
  const std::string other_port = "http://127.0.0.1:" + std::to_string(port_ + 1);
  // Columns: id, Origin, Sec-Fetch-Site (empty: not sent).
  struct Case {
    const char* id;
    std::string origin;
    std::string fetch_site;
  };
  const Case kForeign[] = {
      // clang-format off
      {"foreign origin",            "http://evil.example", ""},
      {"another port of this host", other_port,            ""},
      {"null origin",               "null",                ""},
      {"cross-site",                "",                    "cross-site"},
      {"same site, another origin", "",                    "same-site"},
      {"own origin, cross-site",    own,                   "cross-site"},
      // clang-format on
  };
  const auto with = [](WebClient& client, const Case& c) {
    client.headers().clear();
    if (!c.origin.empty()) client.headers().emplace("Origin", c.origin);
    if (!c.fetch_site.empty()) client.headers().emplace("Sec-Fetch-Site", c.fetch_site);
  };
  WebClient ann(port_);
  ASSERT_TRUE(ann.sign_in("57", kPassword));
  const std::string page = ann.get("/dialog").body;
  for (const Case& c : kForeign) {
    with(ann, c);
    EXPECT_EQ(ann.post("/dialog", ok_form(page)).status, 403) << c.id;
    EXPECT_FALSE(answers_written()) << c.id;
    // A page elsewhere signing the caller in as someone else.
    WebClient victim(port_);
    const std::string token = form_token(victim);
    with(victim, c);
    EXPECT_EQ(try_sign_in(victim, token, "102", kPassword).status, 403) << c.id;
    EXPECT_EQ(victim.cookies().count("ventarw_session"), 0u) << c.id;
  }
  EXPECT_EQ(server_->session_count(), 1u);
  with(ann, Case{"own page", own, "same-origin"});
  EXPECT_EQ(ann.post("/dialog", ok_form(page)).status, 303);
  EXPECT_TRUE(answers_written());
}

TEST_F(SignInServed, ASignInCookieTheClientChoseIsNeverSigned) {
  serve();
  WebClient client(port_);
  const std::string chosen = ventarw::web::random_token();
  client.cookies()["ventarw_signin"] = chosen;
  const std::string token = form_token(client);
  EXPECT_NE(client.cookies()["ventarw_signin"], chosen) << "replaced by one of the server's";
  client.cookies()["ventarw_signin"] = chosen;  // as a page on another port of the host would set it
  EXPECT_EQ(try_sign_in(client, token, "57", kPassword).status, 403);
  EXPECT_EQ(client.cookies().count("ventarw_session"), 0u);

  // The server's own cookie is kept, so two open sign-in forms both work.
  WebClient tabs(port_);
  const std::string first_tab = form_token(tabs);
  const std::string minted = tabs.cookies()["ventarw_signin"];
  form_token(tabs);
  EXPECT_EQ(tabs.cookies()["ventarw_signin"], minted);
  EXPECT_EQ(try_sign_in(tabs, first_tab, "57", kPassword).status, 303);
}

TEST_F(SignInServed, OpenServesOnlyALoopbackHostAtItsPort) {
  serve(true);
  const std::string port = std::to_string(port_);
  // Columns: Host, served.
  const std::pair<std::string, bool> kHosts[] = {
      {"127.0.0.1:" + port, true},
      {"localhost:" + port, true},
      {"[::1]:" + port, true},
      {"evil.example:" + port, false},
      {"evil.example", false},
      {"localhost.evil.example:" + port, false},
      {"localhost:" + std::to_string(port_ + 1), false},
  };
  for (const auto& [host, served] : kHosts) {
    WebClient client(port_);
    client.headers().emplace("Host", host);
    const WebClient::Reply reply = client.get("/");
    EXPECT_EQ(reply.status, served ? 303 : 403) << host;
    if (served) continue;
    EXPECT_EQ(client.cookies().count("ventarw_session"), 0u) << host;
  }
  EXPECT_EQ(server_->session_count(), 3u) << "one slot for each loopback name";
}

// The process's peak resident memory in KiB, and a fresh start for it.
std::uint64_t peak_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6));
  ADD_FAILURE() << "no VmHWM in /proc/self/status";
  return 0;
}
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

TEST_F(SignInServed, OpenMakesNoPasswordHashAndTakesNoneOfItsMemory) {
  real_hash();  // the test's own hashes come before the count and the peak
  quick_hash();
  reset_peak();
  const std::uint64_t start_kib = peak_kib();
  const std::uint64_t hashes = ventarw::web::password_hashes_computed();
  serve(true);
  WebClient client(port_);
  EXPECT_EQ(client.get("/").status, 303);
  EXPECT_EQ(client.post("/signin", {{"user", "57"}, {"password", kPassword}}).status, 303);
  EXPECT_EQ(server_->session_count(), 1u);
  EXPECT_EQ(ventarw::web::password_hashes_computed(), hashes) << "no password is checked under --open";
  EXPECT_EQ(lookups_, 0);
  // One hash takes 64 MiB; the server with a session takes a few (about 17
  // under the address sanitizer, whose threads carry shadow and fake stacks).
  EXPECT_LT(peak_kib() - start_kib, 32u * 1024) << "peak from " << start_kib << " KiB to " << peak_kib() << " KiB";
}

TEST_F(SignInServed, WithSignInTheDecoyIsMadeBeforeTheFirstAttempt) {
  // Made at start, the decoy adds nothing to the first unknown id's check.
  const std::uint64_t hashes = ventarw::web::password_hashes_computed();
  serve();
  EXPECT_EQ(ventarw::web::password_hashes_computed(), hashes + 1);
  WebClient client(port_);
  EXPECT_EQ(try_sign_in(client, form_token(client), "58", kPassword).status, 401);
  EXPECT_EQ(ventarw::web::password_hashes_computed(), hashes + 2) << "one check against the decoy, no new decoy";
  EXPECT_EQ(lookups_, 0) << "user 58 has no record";
}

// A client behind the proxy at 127.0.0.1 that says it forwards for `address`.
WebClient behind_proxy(int port, const std::string& address) {
  WebClient client(port);
  client.headers().emplace("X-Forwarded-For", address);
  return client;
}

// Fails sign-ins with an id that is no number (no hash) until the address is slowed; gives the tries.
int fail_until_slowed(WebClient& client) {
  const std::string token = WebClient::value_of(client.get("/signin").body, "token");
  for (int tries = 1; tries <= 100; ++tries) {
    const WebClient::Reply reply = client.post("/signin", {{"token", token}, {"user", "mallory"}, {"password", "x"}});
    if (reply.status == 429) {
      EXPECT_NE(reply.body.find("from your address"), std::string::npos) << reply.body;
      EXPECT_TRUE(says_how_long(reply.body)) << reply.body;
      return tries;
    }
  }
  return -1;
}

TEST_F(SignInServed, BehindANamedProxyEachCallerIsLimitedApart) {
  serve(false, {"127.0.0.1"});
  WebClient mallory = behind_proxy(port_, "203.0.113.9");
  EXPECT_GT(fail_until_slowed(mallory), 0);
  WebClient ann = behind_proxy(port_, "198.51.100.7");
  EXPECT_TRUE(ann.sign_in("60", kPassword)) << "another caller behind the same proxy";
  WebClient spoofing = behind_proxy(port_, "198.51.100.7, 203.0.113.9");
  EXPECT_EQ(try_sign_in(spoofing, form_token(spoofing), "60", kPassword).status, 429)
      << "an address written before the proxy's own is the client's say";
}

// Six wrong guesses from a stranger's address lock that address out of the
// id, not its owner: from another address, or from the stranger's with the
// device cookie of an earlier sign-in, the owner signs in.
TEST_F(SignInServed, AStrangersGuessesLockTheStrangerOutNotTheOwner) {
  serve(false, {"127.0.0.1"});
  const std::string id = std::to_string(kQuickUser);
  WebClient owners_browser = behind_proxy(port_, "203.0.113.9");
  ASSERT_TRUE(owners_browser.sign_in(id, kPassword));
  EXPECT_EQ(owners_browser.cookies().count("ventarw_device"), 1u) << "a device cookie for the owner's browser";
  EXPECT_EQ(
      owners_browser.post("/signout", {{"token", WebClient::value_of(owners_browser.get("/dialog").body, "token")}})
          .status,
      303);
  WebClient stranger = behind_proxy(port_, "203.0.113.9");
  const std::string token = form_token(stranger);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(try_sign_in(stranger, token, id, "guess").status, 401) << i;
  EXPECT_EQ(try_sign_in(stranger, token, id, kPassword).status, 429) << "the stranger's address is locked";
  EXPECT_TRUE(owners_browser.sign_in(id, kPassword)) << "the owner's browser, at the same address";
  WebClient owner_elsewhere = behind_proxy(port_, "198.51.100.7");
  EXPECT_TRUE(owner_elsewhere.sign_in(id, kPassword)) << "the owner at another address";
}

TEST_F(SignInServed, FromAPeerNotNamedTheForwardedAddressIsIgnored) {
  serve();
  WebClient mallory = behind_proxy(port_, "203.0.113.9");
  EXPECT_GT(fail_until_slowed(mallory), 0);
  WebClient ann = behind_proxy(port_, "198.51.100.7");
  EXPECT_EQ(try_sign_in(ann, form_token(ann), "60", kPassword).status, 429) << "both are 127.0.0.1";
  // Slowed, not locked: the address has its budget back within seconds, and no id was locked.
  std::this_thread::sleep_for(2100ms);
  EXPECT_TRUE(ann.sign_in("60", kPassword));
}

// The Set-Cookie lines of a reply whose name is `name`.
std::vector<std::string> set_cookies(const WebClient::Reply& reply, const std::string& name) {
  std::vector<std::string> lines;
  for (const auto& [key, value] : reply.headers)
    if (key == "Set-Cookie" && value.rfind(name + "=", 0) == 0) lines.push_back(value);
  return lines;
}

TEST_F(SignInServed, OverTlsTheCookiesAreSecureWithAHostNameAndEachNameCountsOnlyInItsOwnSetting) {
  // Columns: id, proxies named, headers the client sends, whether the caller came over TLS.
  struct Case {
    const char* id;
    std::vector<std::string> proxies;
    httplib::Headers headers;
    bool tls;
  };
  const Case kCases[] = {
      // clang-format off
      {"plain HTTP",                       {},            {},                                                 false},
      {"a proxy named, X-Forwarded-Proto", {"127.0.0.1"}, {{"X-Forwarded-Proto", "https"}},                   true},
      {"a proxy named, Forwarded",         {"127.0.0.1"}, {{"Forwarded", "for=198.51.100.7;proto=https"}},    true},
      {"a proxy named, plain HTTP",        {"127.0.0.1"}, {{"X-Forwarded-Proto", "http"}},                    false},
      {"https written before the proxy's", {"127.0.0.1"}, {{"X-Forwarded-Proto", "https, http"}},             false},
      {"a peer not named says https",      {},            {{"X-Forwarded-Proto", "https"}},                   false},
      {"a peer not named, Forwarded",      {},            {{"Forwarded", "proto=https"}},                     false},
      // clang-format on
  };
  for (const Case& c : kCases) {
    serve(false, c.proxies);
    WebClient caller(port_);
    caller.headers() = c.headers;
    const std::string session = c.tls ? "__Host-ventarw_session" : "ventarw_session";
    const std::string sign_in = c.tls ? "__Host-ventarw_signin" : "ventarw_signin";
    const WebClient::Reply form = caller.get("/signin");
    const WebClient::Reply signed_in =
        try_sign_in(caller, WebClient::value_of(form.body, "token"), std::to_string(kQuickUser), kPassword);
    ASSERT_EQ(signed_in.status, 303) << c.id;
    for (const auto& [reply, name] : {std::pair{form, sign_in}, std::pair{signed_in, session}}) {
      const std::vector<std::string> lines = set_cookies(reply, name);
      ASSERT_EQ(lines.size(), 1u) << c.id << ": " << name;
      const std::string& line = lines.front();
      EXPECT_EQ(line.find("; Secure") != std::string::npos, c.tls) << c.id << ": " << line;
      EXPECT_NE(line.find("; Path=/"), std::string::npos) << c.id << ": " << line;
      EXPECT_EQ(line.find("Domain"), std::string::npos) << c.id << ": " << line;
    }
    ASSERT_EQ(caller.cookies().count(session), 1u) << c.id;
    EXPECT_EQ(caller.get("/dialog").status, 200) << c.id << ": the session is the caller's in its own setting";
    // The same session cookie in the other setting's name is nobody's.
    const std::string id = caller.cookies()[session];
    WebClient other(port_);
    other.headers() = c.headers;
    other.cookies()[c.tls ? "ventarw_session" : "__Host-ventarw_session"] = id;
    const WebClient::Reply crossed = other.get("/dialog");
    EXPECT_EQ(crossed.status, 303) << c.id << ": a cookie of the other name is refused";
    stop();
  }
}

TEST(Serve, ATrustedProxyMustBeAnAddress) {
  ventarw::MemoryStore store;
  ServeOptions options;
  options.plugin = BRENVIK_MODULE_FILE;
  options.trusted_proxies = {"127.0.0.1", "proxy.example"};
  try {
    WebServer server(options, store, {});
    ADD_FAILURE() << "a proxy named by host name was taken";
  } catch (const ventarw::web::ServeError& e) {
    EXPECT_NE(std::string(e.what()).find("\"proxy.example\" is not an IP address"), std::string::npos) << e.what();
  }
}

}  // namespace
