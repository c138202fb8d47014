// What one client may hold of the server, over raw sockets: a deadline for
// the whole request, caps on its header lines, address and body, on the
// connections of one address and of all, idle connections giving way; every
// refusal a page with the security headers. Also the server's own start and
// stop, and a log that does not take its lines. Limits are set small here so
// that each case is quick; the program ventarw_web_hostile runs the same
// attacks against `ventarw serve` as shipped.
#include "emulator/core/memory_store.h"
#include "emulator/web/http/multipart.h"
#include "emulator/web/security_headers.h"
#include "emulator/web/web_server.h"
#include "platform/dos_path.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <streambuf>
#include <thread>
#include <utility>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ventarw::web::ServeOptions;
using ventarw::web::WebServer;
using Clock = std::chrono::steady_clock;

const fs::path kExamples = BRENVIK_EXAMPLES;

// One raw connection to the server on loopback.
class Raw {
 public:
  explicit Raw(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)), host_("127.0.0.1:" + std::to_string(port)) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
  }
  ~Raw() { close(fd_); }
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;

  bool connected() const { return connected_; }
  // "{host}" in a request stands for the loopback address and port it goes
  // to, the one Host a server under --open serves.
  bool send(std::string bytes) {
    for (std::size_t at = bytes.find("{host}"); at != std::string::npos; at = bytes.find("{host}", at))
      bytes.replace(at, 6, host_);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }
  // What arrives until the server closes the connection, or `within` passes.
  std::string read_all(std::chrono::milliseconds within = 5000ms) {
    std::string got = std::exchange(pending_, "");
    const auto until = Clock::now() + within;
    while (Clock::now() < until) {
      if (!wait_readable(until)) break;
      char chunk[4096];
      const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
  }
  // One whole response (head and the body its Content-Length gives); what
  // came after it is kept for the next.
  std::string read_response(std::chrono::milliseconds within = 5000ms) {
    std::string& got = pending_;
    const auto until = Clock::now() + within;
    for (;;) {
      const std::size_t head_end = got.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        const std::size_t at = got.find("Content-Length: ");
        const std::size_t length = at < head_end ? std::stoul(got.substr(at + 16)) : 0;
        if (got.size() >= head_end + 4 + length) {
          std::string one = got.substr(0, head_end + 4 + length);
          got.erase(0, one.size());
          return one;
        }
      }
      if (!wait_readable(until)) return std::exchange(got, "");
      char chunk[4096];
      const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return std::exchange(got, "");
      got.append(chunk, static_cast<std::size_t>(n));
    }
  }
  // Whether the server has closed the connection (read gives its end).
  bool closed_by_server(std::chrono::milliseconds within) {
    const auto until = Clock::now() + within;
    while (wait_readable(until)) {
      char chunk[4096];
      const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return true;
    }
    return false;
  }

 private:
  bool wait_readable(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, static_cast<int>(left)) == 1;
  }
  int fd_;
  std::string host_;
  bool connected_ = false;
  std::string pending_;
};

int status_of(const std::string& response) {
  return response.rfind("HTTP/1.", 0) == 0 && response.size() > 12 ? std::stoi(response.substr(9, 3)) : 0;
}

const char* const kSecurityHeaders[] = {"Content-Security-Policy: default-src 'none'",
                                        "X-Content-Type-Options: nosniff", "X-Frame-Options: DENY",
                                        "Referrer-Policy: no-referrer", "Cache-Control: no-store"};

// A refusal as a caller must see it: the status, every security header, a
// page of the site with a way back, and no path of the host.
void expect_refusal_page(const std::string& response, int status, const std::string& id) {
  EXPECT_EQ(status_of(response), status) << id << "\n" << response.substr(0, 400);
  for (const char* header : kSecurityHeaders)
    EXPECT_NE(response.find(header), std::string::npos) << id << ": " << header;
  EXPECT_NE(response.find("<link rel=\"stylesheet\" href=\"/static/dialog.css\">"), std::string::npos) << id;
  EXPECT_NE(response.find("<a href=\"/\">Back to the start</a>"), std::string::npos) << id;
  EXPECT_EQ(response.find(fs::temp_directory_path().string()), std::string::npos) << id;
}

class Limited : public ::testing::Test {
 protected:
  void SetUp() override {
    ventarw::UserRecord ann;
    ann.ID = 57;
    ann.FIRST = "ann";
    store_.save_user(ann);
    work_.copy_in(kExamples / "registration", "c");
    dos_map_drive('C', work_.native("c"));
  }
  void TearDown() override {
    if (server_) server_->stop();
    if (runner_.joinable()) runner_.join();
    server_.reset();
  }

  ServeOptions options() const {
    ServeOptions o;
    o.listen = {"127.0.0.1", 0};
    o.open = true;
    o.plugin = BRENVIK_MODULE_FILE;
    o.module_dirs = {fs::path(BRENVIK_MODULE_FILE).parent_path()};
    o.now = ventarw::parse_iso_date_time("2026-12-22T14:05:00");
    o.argline = "C:\\REGISTER.DLG,C:\\REGISTER.RES";
    o.http.request_deadline = 1500ms;
    o.http.keep_alive_idle = 5000ms;
    o.http.max_header_bytes = 4096;
    o.http.max_header_count = 20;
    o.http.max_uri = 512;
    o.http.max_body = 8192;
    return o;
  }
  void serve(const ServeOptions& o) {
    server_ = std::make_unique<WebServer>(o, store_, [](std::uint32_t) { return std::optional<std::string>(); });
    port_ = server_->bind();
    runner_ = std::thread([this] { server_->run(); });
  }

  TempFolder work_;
  ventarw::MemoryStore store_;
  std::unique_ptr<WebServer> server_;
  std::thread runner_;
  int port_ = 0;
};

std::string header_of(const ventarw::web::http::Response& res, const std::string& name) {
  for (const auto& [key, value] : res.headers)
    if (ventarw::web::http::same_name(key, name)) return value;
  return "";
}

std::string get(const std::string& path, const std::string& more = "") {
  return "GET " + path + " HTTP/1.1\r\nHost: {host}\r\n" + more + "\r\n";
}

TEST_F(Limited, EveryRefusalIsAPageWithTheSecurityHeaders) {
  serve(options());
  std::string many_headers;
  for (int i = 0; i < 21; ++i) many_headers += "X-Line-" + std::to_string(i) + ": x\r\n";
  // Columns: id, request, status.
  struct Case {
    const char* id;
    std::string request;
    int status;
  };
  const Case kCases[] = {
      // clang-format off
      {"no such page",           get("/nothing"),                                               404},
      {"no such static file",    get("/static/missing.js"),                                     404},
      {"not HTTP",               "HELLO THERE\r\n\r\n",                                         400},
      {"two Host headers",       get("/", "Host: {host}\r\n"),                                    400},
      {"two Host, another name", get("/", "Host: elsewhere.example\r\n"),                         400},
      {"no Host in HTTP/1.1",    "GET / HTTP/1.1\r\n\r\n",                                         400},
      {"address too long",       get("/" + std::string(600, 'a')),                              414},
      {"address past the head",  get("/" + std::string(5000, 'a')),                             414},
      {"header lines too many",  get("/", many_headers),                                        431},
      {"header lines too long",  get("/", "X-Big: " + std::string(5000, 'b') + "\r\n"),         431},
      {"body too large",         "POST /signin HTTP/1.1\r\nHost: {host}\r\nContent-Length: 9000\r\n\r\n", 413},
      {"session ended",          "POST /dialog HTTP/1.1\r\nHost: {host}\r\nContent-Length: 0\r\n\r\n", 403},
      // clang-format on
  };
  for (const Case& c : kCases) {
    Raw raw(port_);
    ASSERT_TRUE(raw.connected()) << c.id;
    raw.send(c.request);
    expect_refusal_page(raw.read_response(), c.status, c.id);
  }
}

TEST_F(Limited, ResponsesThatAreNoErrorCarryTheSecurityHeadersToo) {
  serve(options());
  Raw raw(port_);
  raw.send(get("/"));
  const std::string opened = raw.read_response();
  const std::size_t at = opened.find("ventarw_session=");
  ASSERT_NE(at, std::string::npos) << opened;
  const std::string cookie = "Cookie: " + opened.substr(at, opened.find(';', at) - at) + "\r\n";
  raw.send(get("/dialog", cookie));
  const std::string dialog = raw.read_response();
  raw.send(get("/static/dialog.css"));
  const std::string css = raw.read_response();
  // Columns: id, response, status.
  const std::tuple<const char*, const std::string&, int> kCases[] = {
      {"see other", opened, 303}, {"page", dialog, 200}, {"static file", css, 200}};
  for (const auto& [id, response, status] : kCases) {
    EXPECT_EQ(status_of(response), status) << id;
    for (const char* header : kSecurityHeaders)
      EXPECT_NE(response.find(header), std::string::npos) << id << ": " << header;
  }
}

TEST(ErrorPages, EveryErrorStatusHasAPageInTheSiteStyleWithAWayBack) {
  for (const int status : {400, 403, 404, 408, 409, 413, 414, 429, 431, 500, 503, 418}) {
    ventarw::web::http::Response res;
    res.status = status;
    ventarw::web::finish_response(res);
    const std::string id = std::to_string(status);
    EXPECT_NE(res.body.find("href=\"/static/dialog.css\""), std::string::npos) << id;
    EXPECT_NE(res.body.find("<a href=\"/\">Back to the start</a>"), std::string::npos) << id;
    EXPECT_EQ(header_of(res, "Content-Type"), "text/html; charset=utf-8") << id;
    for (const char* header : kSecurityHeaders) {
      const std::string line = header;
      const std::string name = line.substr(0, line.find(':'));
      EXPECT_EQ(header_of(res, name).rfind(line.substr(name.size() + 2), 0), 0u) << id << ": " << name;
    }
  }
}

// Slow clients: the deadline holds for the whole request, whichever part of
// it trickles, and a byte now and then does not put it off.
TEST_F(Limited, ARequestThatTricklesInIsCutAtItsDeadlineWith408) {
  serve(options());
  // Columns: id, what is sent at once, then one byte at a time.
  struct Case {
    const char* id;
    std::string first;
    std::string trickled;
  };
  const Case kCases[] = {
      {"header lines", "GET /dialog HTTP/1.1\r\n", "X-Slow: " + std::string(100, 's')},
      {"body", "POST /signin HTTP/1.1\r\nHost: {host}\r\nContent-Length: 100\r\n\r\n", std::string(100, 'b')},
  };
  for (const Case& c : kCases) {
    Raw raw(port_);
    const auto start = Clock::now();
    raw.send(c.first);
    std::size_t sent = 0;
    // A byte every 250 ms: each read is quick, the request never is.
    while (sent < c.trickled.size() && Clock::now() - start < 6s) {
      if (!raw.send(c.trickled.substr(sent++, 1))) break;
      std::this_thread::sleep_for(250ms);
      if (Clock::now() - start > 1600ms) break;
    }
    const std::string response = raw.read_response(4000ms);
    const auto took = Clock::now() - start;
    expect_refusal_page(response, 408, c.id);
    EXPECT_LT(took, 5s) << c.id << ": the deadline is 1.5 s from the first byte";
  }
}

// A connection whose answers are never read: once the buffers between are
// full the server is stuck writing to it, neither idle nor reading a
// request, so it keeps its place until the write deadline.
std::unique_ptr<Raw> unread(int port) {
  auto raw = std::make_unique<Raw>(port);
  std::string many;
  for (int i = 0; i < 3000; ++i) many += get("/static/dialog.js");
  raw->send(many);
  return raw;
}

// Greedy clients: connections beyond a cap are turned away, but idle ones,
// then half-sent requests, oldest first, give way to a caller who wants to
// be served.
TEST_F(Limited, ConnectionsBeyondTheCapsAreRefusedAndIdleOnesGiveWay) {
  ServeOptions o = options();
  o.http.max_per_address = 3;
  o.http.max_connections = 3;
  o.http.request_deadline = 5000ms;
  // Longer than any wait below: a connection closed meanwhile gave way.
  o.http.keep_alive_idle = 60000ms;
  serve(o);
  // Three connections the server is stuck writing to fill both caps.
  std::vector<std::unique_ptr<Raw>> busy;
  for (int i = 0; i < 3; ++i) busy.push_back(unread(port_));
  std::this_thread::sleep_for(200ms);
  {
    Raw refused(port_);
    const std::string response = refused.read_all(2000ms);
    EXPECT_EQ(status_of(response), 429) << response.substr(0, 300);
    for (const char* header : kSecurityHeaders) EXPECT_NE(response.find(header), std::string::npos) << header;
  }
  busy.clear();
  // Three kept-alive connections that were served and now wait (each let in
  // once the server has seen the busy ones close): a fourth caller is served
  // all the same, and the oldest of them is closed for it.
  std::vector<std::unique_ptr<Raw>> idle;
  while (idle.size() < 3) {
    auto next = std::make_unique<Raw>(port_);
    next->send(get("/static/dialog.css"));
    const int status = status_of(next->read_response(30000ms));
    if (status == 429 || status == 503) {
      std::this_thread::sleep_for(10ms);  // a place not given back yet
      continue;
    }
    ASSERT_EQ(status, 200) << idle.size();
    idle.push_back(std::move(next));
  }
  Raw fourth(port_);
  fourth.send(get("/static/dialog.css"));
  EXPECT_EQ(status_of(fourth.read_response(30000ms)), 200);
  EXPECT_TRUE(idle.front()->closed_by_server(30000ms)) << "the longest idle gave way";
  idle[1]->send(get("/static/dialog.css"));
  EXPECT_EQ(status_of(idle[1]->read_response()), 200) << "the others are still served";

  // Three connections in the middle of a request, let in by the idle ones
  // giving way: a fifth caller is served, and the one that has been sending
  // longest gives way.
  std::vector<std::unique_ptr<Raw>> half;
  for (int i = 0; i < 3; ++i) {
    half.push_back(std::make_unique<Raw>(port_));
    half.back()->send("GET / HTTP/1.1\r\nX-Half: ");
    std::this_thread::sleep_for(20ms);
  }
  Raw fifth(port_);
  fifth.send(get("/static/dialog.css"));
  EXPECT_EQ(status_of(fifth.read_response(30000ms)), 200);
  EXPECT_TRUE(half.front()->closed_by_server(30000ms)) << "the oldest half-sent request gave way";
  EXPECT_FALSE(half[2]->closed_by_server(100ms)) << "the others keep their place";
}

// A proxy the sysop named carries every caller behind it: the cap per
// address does not hold it to a few callers; the cap in all still holds.
TEST_F(Limited, ANamedProxyIsNotHeldToTheCapPerAddress) {
  ServeOptions o = options();
  o.open = false;
  o.http.max_per_address = 2;
  o.http.max_connections = 5;
  o.http.request_deadline = 5000ms;
  o.trusted_proxies = {"127.0.0.1"};
  serve(o);
  std::vector<std::unique_ptr<Raw>> busy;
  for (int i = 0; i < 5; ++i) busy.push_back(unread(port_));
  std::this_thread::sleep_for(200ms);
  Raw refused(port_);
  EXPECT_EQ(status_of(refused.read_all(2000ms)), 503) << "the cap in all";
  // Read after the refusal: reading takes the answers, and frees the connections.
  for (const auto& connection : busy)
    EXPECT_FALSE(connection->closed_by_server(100ms)) << "held to the cap per address";
}

TEST_F(Limited, AllConnectionsBusyTurnsANewOneAwayWith503) {
  ServeOptions o = options();
  o.http.max_per_address = 10;
  o.http.max_connections = 2;
  o.http.request_deadline = 5000ms;
  serve(o);
  const std::unique_ptr<Raw> one = unread(port_), two = unread(port_);
  std::this_thread::sleep_for(200ms);
  Raw third(port_);
  expect_refusal_page(third.read_all(2000ms), 503, "503");
}

// Bodies held at once have one budget: a request whose declared body does
// not fit beside the others' is refused before any of it is held, and the
// budget comes back when a request ends.
TEST_F(Limited, RequestBytesHeldAtOnceHaveABudgetAndPastItA503WithRetryAfter) {
  ServeOptions o = options();
  o.http.max_bytes_held = 20000;
  o.http.request_deadline = 5000ms;
  serve(o);
  const std::string head = "POST /dialog HTTP/1.1\r\nHost: {host}\r\nContent-Length: 8000\r\n\r\n";
  Raw first(port_);
  first.send(head + std::string(100, 'b'));
  std::this_thread::sleep_for(200ms);
  {
    Raw second(port_);
    second.send(head);
    const std::string response = second.read_response();
    expect_refusal_page(response, 503, "past the budget");
    EXPECT_NE(response.find("Retry-After: "), std::string::npos) << response.substr(0, 400);
  }
  first.send(std::string(7900, 'b'));
  EXPECT_EQ(status_of(first.read_response()), 403) << "the first, whole, is served (no session)";
  Raw third(port_);
  third.send(head + std::string(8000, 'b'));
  EXPECT_EQ(status_of(third.read_response()), 403) << "its bytes were given back";
}

TEST_F(Limited, KeptAliveAndPipelinedRequestsAreAnsweredInOrder) {
  serve(options());
  Raw raw(port_);
  raw.send(get("/static/dialog.css") + get("/nothing") + get("/static/dialog.js"));
  EXPECT_EQ(status_of(raw.read_response()), 200);
  EXPECT_EQ(status_of(raw.read_response()), 404);
  EXPECT_EQ(status_of(raw.read_response()), 200);
  raw.send("HEAD /static/dialog.js HTTP/1.0\r\nHost: {host}\r\n\r\n");
  const std::string head = raw.read_all(2000ms);
  EXPECT_EQ(status_of(head), 200);
  EXPECT_EQ(head.substr(head.find("\r\n\r\n") + 4), "")
      << "a HEAD answer has no body, and HTTP/1.0 ends the connection";
}

TEST_F(Limited, AStopBeforeTheServerRunsIsKept) {
  server_ = std::make_unique<WebServer>(options(), store_, [](std::uint32_t) { return std::optional<std::string>(); });
  server_->bind();
  server_->stop();
  auto ran = std::async(std::launch::async, [this] { server_->run(); });
  ASSERT_EQ(ran.wait_for(5s), std::future_status::ready) << "run() after stop() must return";
}

TEST(RunUntilSignalled, AnExceptionFromRunEndsTheWaiterAndIsPassedOn) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGUSR2);
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &signals, &before);
  bool stopped = false;
  EXPECT_THROW(ventarw::web::run_until_signalled(
                   signals, [] { throw std::runtime_error("the loop failed"); }, [&] { stopped = true; }),
               std::runtime_error);
  ventarw::web::run_until_signalled(
      signals, [] {}, [&] { stopped = true; });
  EXPECT_FALSE(stopped) << "no signal came, so nothing was stopped";
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// A log that takes no line until it is let go, as a full pipe or a
// terminal held by the operator would.
class HeldLog : public std::streambuf {
 public:
  void let_go() {
    std::lock_guard lock(mutex_);
    held_ = false;
    wake_.notify_all();
  }

 protected:
  int_type overflow(int_type c) override {
    wait();
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    wait();
    return n;
  }

 private:
  void wait() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return !held_; });
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  bool held_ = true;
};

TEST_F(Limited, ALogThatTakesNoLinesHoldsNoCaller) {
  HeldLog held;
  std::ostream log(&held);
  ServeOptions o = options();
  o.log = &log;
  serve(o);
  // Each arrival is logged on the host thread; three callers in turn.
  auto callers = std::async(std::launch::async, [this] {
    int served = 0;
    for (int i = 0; i < 3; ++i) {
      Raw raw(port_);
      raw.send(get("/"));
      const std::string opened = raw.read_response();
      const std::size_t at = opened.find("ventarw_session=");
      if (status_of(opened) != 303 || at == std::string::npos) continue;
      raw.send(get("/dialog", "Cookie: " + opened.substr(at, opened.find(';', at) - at) + "\r\n"));
      if (status_of(raw.read_response()) == 200) ++served;
    }
    return served;
  });
  const bool done = callers.wait_for(10s) == std::future_status::ready;
  held.let_go();
  EXPECT_TRUE(done) << "callers waited for the log";
  EXPECT_EQ(callers.get(), 3);
  // The server writes to the log until it is gone, and the log goes with this test.
  server_->stop();
  runner_.join();
  server_.reset();
}

TEST(HttpMessage, HeadersAreFoundWithoutCaseInTheOrderSent) {
  ventarw::web::http::Request req;
  req.headers = {{"X-Forwarded-For", "10.0.0.1"}, {"Host", "a"}, {"x-forwarded-for", "10.0.0.2"}};
  EXPECT_EQ(req.get_header_value_count("X-FORWARDED-FOR"), 2u);
  EXPECT_EQ(req.get_header_value("x-forwarded-for"), "10.0.0.1");
  EXPECT_EQ(req.get_header_value("X-Forwarded-For", 1), "10.0.0.2");
  EXPECT_EQ(req.get_header_value("X-Forwarded-For", 2), "");
  EXPECT_EQ(req.get_header_value("Origin"), "");
  EXPECT_FALSE(req.has_header("Origin"));
}

TEST(Multipart, FieldsAreReadAsABrowserSendsThem) {
  using ventarw::web::http::Request;
  const auto form = [](const std::string& type, const std::string& body) {
    Request req;
    req.headers = {{"Content-Type", type}};
    req.body = body;
    return ventarw::web::http::form_fields(req);
  };
  const std::string body =
      "--XyZ\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\nabc\r\n"
      "--XyZ\r\ncontent-disposition: form-data; name=\"text\"\r\nContent-Type: text/plain\r\n\r\nline "
      "one\r\n--Xy\r\n\r\n"
      "--XyZ\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"a.txt\"\r\n\r\nfile bytes\r\n"
      "--XyZ\r\nContent-Disposition: form-data; name=\"none\"; filename=\"\"\r\n\r\n\r\n"
      "--XyZ\r\nContent-Disposition: form-data; name=\"pick\"\r\n\r\n1\r\n"
      "--XyZ\r\nContent-Disposition: form-data; name=\"pick\"\r\n\r\n2\r\n--XyZ--\r\n";
  const auto fields = form("multipart/form-data; boundary=XyZ", body);
  const std::multimap<std::string, std::string> expected = {
      {"token", "abc"}, {"text", "line one\r\n--Xy\r\n"}, {"none", ""}, {"pick", "1"}, {"pick", "2"}};
  EXPECT_EQ(fields, expected) << "a file part is left out, an empty file input is a field";
  EXPECT_EQ(form("multipart/form-data; boundary=\"XyZ\"", body), expected) << "quoted boundary";
  // Columns: id, content type, body.
  const std::tuple<const char*, std::string, std::string> kNone[] = {
      {"not multipart", "application/x-www-form-urlencoded", "token=abc"},
      {"no boundary", "multipart/form-data", body},
      {"other boundary", "multipart/form-data; boundary=Other", body},
      {"cut before the content ends", "multipart/form-data; boundary=XyZ",
       "--XyZ\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\nabc"},
  };
  for (const auto& [id, type, text] : kNone) EXPECT_TRUE(form(type, text).empty()) << id;
}

}  // namespace
