// ventarw_web_hostile: slow and greedy clients against `ventarw serve` as
// shipped, while a normal caller keeps coming. Five attacks:
//   - slow: many connections, each sending one header byte every few
//     seconds (a connection the server cuts is opened again), while once a
//     second a new caller opens the dialog page; each must be answered
//     within 2 s;
//   - trickled body: a sign-in post whose body comes a byte a second must
//     be answered 408, with the security headers, by the request deadline;
//   - header flood: a few requests of many megabytes of header lines at
//     once must each be answered 431, and the server's resident memory must
//     grow by less than 64 MiB;
//   - large bodies: many connections each sending most of a 1 MiB body at
//     once must leave the server's resident memory grown by less than
//     64 MiB, the ones past its budget refused 503 with Retry-After, and a
//     sign-in body of a MiB must be refused 413 unread;
//   - half-open under a descriptor limit: a second server under a limit of
//     256 open files, more connections than it may take each holding part
//     of a request line (a cut one opened again at once); a caller signed
//     in before must still have their OK written, a new caller must be
//     served within 2 s, and the log must tell the refusals with counts.
// Bounded in time (about --seconds plus 20); exit code 0 when all held.
//
//   ventarw_web_hostile --ventarw PATH --examples DIR [--slow N] [--seconds N]
//                       [--interval-s N] [--flood N] [--flood-mb N]
//                       [--bodies N] [--half-open N]
#include "bench/load/load_setup.h"
#include "bench/load/serve_process.h"
#include "bench/load/web_caller.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace ventarw::web::load;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Settings {
  fs::path ventarw;
  fs::path examples;
  unsigned slow = 200;
  unsigned seconds = 20;
  unsigned interval_s = 4;
  unsigned flood = 4;
  unsigned flood_mb = 20;
  unsigned bodies = 300;
  unsigned half_open = 600;
};

constexpr auto kAnswerWithin = 2s;
constexpr std::uint64_t kMostGrowthKib = 64 * 1024;
// The server's request deadline, and the slack its answer may take beyond it.
constexpr auto kDeadline = 10s;
constexpr auto kDeadlineSlack = 3s;

// A connection to the server on loopback, from the loopback address `from`
// when given (127.0.0.2, ...: an attacker of several addresses).
int connect_to(int port, bool nonblocking, const char* from = nullptr) {
  const int fd = socket(AF_INET, SOCK_STREAM | (nonblocking ? SOCK_NONBLOCK : 0), 0);
  if (fd < 0) return -1;
  if (from != nullptr) {
    sockaddr_in source{};
    source.sin_family = AF_INET;
    inet_pton(AF_INET, from, &source.sin_addr);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0) {
      close(fd);
      return -1;
    }
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  return fd;
}

std::uint64_t resident_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6));
  return 0;
}

// What has arrived on a socket so far, without waiting.
bool read_ready(int fd, std::string& into) {
  char chunk[4096];
  for (;;) {
    const ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      into.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    return n == 0;  // true: the server closed it
  }
}

// Whether the server still keeps the connection (an answer it sent, a 408,
// is read and dropped: the close follows).
bool still_open(int fd) {
  char chunk[4096];
  for (;;) {
    const ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// The slow connections: one header byte each, every interval, spread over
// it; a connection the server ended is opened again at once.
struct SlowResult {
  unsigned opened = 0;
  unsigned ended_by_server = 0;
};
SlowResult slow_clients(int port, const Settings& s, const std::atomic<bool>& done) {
  const std::string request = "GET /dialog HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(4000, 's');
  struct Slow {
    int fd = -1;
    std::size_t sent = 0;
  };
  SlowResult r;
  std::vector<Slow> slow(s.slow);
  for (Slow& c : slow) {
    c.fd = connect_to(port, true);
    ++r.opened;
  }
  const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(s.interval_s)) / s.slow;
  for (std::size_t i = 0; !done; i = (i + 1) % slow.size()) {
    std::this_thread::sleep_for(step);
    Slow& c = slow[i];
    if (c.fd >= 0 && still_open(c.fd)) {
      const ssize_t n = send(c.fd, request.data() + c.sent % request.size(), 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n == 1) ++c.sent;
      if (n == 1 || errno == EAGAIN) continue;
    }
    if (c.fd >= 0) {
      close(c.fd);
      ++r.ended_by_server;
    }
    c = Slow{connect_to(port, true), 0};
    ++r.opened;
  }
  for (Slow& c : slow)
    if (c.fd >= 0) close(c.fd);
  return r;
}

// A new caller: the first visit opens the session, then the dialog page.
// Gives the seconds both took, or a negative number when they failed.
double normal_caller(int port) {
  const auto start = Clock::now();
  httplib::Client http("127.0.0.1", port);
  http.set_connection_timeout(kAnswerWithin);
  http.set_read_timeout(kAnswerWithin);
  http.set_write_timeout(kAnswerWithin);
  auto home = http.Get("/");
  if (!home || home->status != 303) return -1;
  const std::string set = home->get_header_value("Set-Cookie");
  auto dialog = http.Get("/dialog", {{"Cookie", set.substr(0, set.find(';'))}});
  if (!dialog || dialog->status != 200 || dialog->body.find("<form") == std::string::npos) return -1;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A sign-in post whose body comes one byte a second. Gives the seconds
// until the server answered 408 with the security headers, or a negative
// number when it did not within the deadline and its slack.
double trickled_body(int port) {
  const int fd = connect_to(port, false);
  if (fd < 0) return -1;
  const std::string head =
      "POST /signin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\nContent-Length: 1000\r\n\r\n";
  const auto start = Clock::now();
  send(fd, head.data(), head.size(), MSG_NOSIGNAL);
  std::string answer;
  while (Clock::now() - start < kDeadline + kDeadlineSlack) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 1000) == 1 && read_ready(fd, answer)) break;
    if (answer.find("\r\n\r\n") != std::string::npos) break;
    send(fd, "b", 1, MSG_NOSIGNAL);
  }
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  close(fd);
  const bool refused =
      answer.rfind("HTTP/1.1 408", 0) == 0 && answer.find("Content-Security-Policy:") != std::string::npos;
  std::cout << "trickled body: " << (answer.empty() ? "no answer" : answer.substr(0, answer.find('\r'))) << " after "
            << took << " s\n";
  return refused ? took : -1;
}

// One request of `bytes` of header lines; gives the status line of the answer.
std::string header_flood(int port, std::size_t bytes) {
  const int fd = connect_to(port, false);
  if (fd < 0) return "no connection";
  std::string chunk = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  const std::string line = "X-Fill: " + std::string(90, 'f') + "\r\n";
  while (chunk.size() < 64 * 1024) chunk += line;
  std::size_t sent = 0;
  std::string answer;
  while (sent < bytes) {
    const ssize_t n = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
    if (n <= 0) break;  // the server stopped reading: its answer is there
    sent += static_cast<std::size_t>(n);
  }
  pollfd p{fd, POLLIN, 0};
  const auto until = Clock::now() + 5s;
  while (answer.find("\r\n") == std::string::npos && Clock::now() < until && poll(&p, 1, 500) >= 0)
    if (read_ready(fd, answer)) break;
  close(fd);
  return answer.empty() ? "no answer after " + std::to_string(sent >> 20) + " MiB"
                        : answer.substr(0, answer.find('\r'));
}

// Many connections, each sending the head of a 1 MiB post and all of its
// body but the last byte, as fast as the server takes it; the server's
// resident memory is read while they wait. A sign-in post of 1 MiB too.
bool large_bodies(int port, pid_t pid, const Settings& s) {
  constexpr std::size_t kBody = std::size_t{1} << 20;
  const std::string head = "POST /dialog HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(kBody) + "\r\n\r\n";
  const std::string chunk(64 * 1024, 'b');
  struct Sender {
    int fd = -1;
    std::size_t sent = 0;  // of head and body
    std::string answer;
    bool over = false;
  };
  const std::uint64_t before = resident_kib(pid);
  std::vector<Sender> senders(s.bodies);
  for (Sender& c : senders) c.fd = connect_to(port, false);
  const std::size_t whole = head.size() + kBody - 1;
  const auto start = Clock::now();
  for (std::size_t pending = senders.size(); pending > 0 && Clock::now() - start < 8s;) {
    pending = 0;
    for (Sender& c : senders) {
      if (c.over || c.fd < 0) continue;
      if (read_ready(c.fd, c.answer) || !c.answer.empty()) {
        c.over = true;
        continue;
      }
      if (c.sent < whole) {
        const std::string_view from = c.sent < head.size() ? std::string_view(head).substr(c.sent) : chunk;
        const ssize_t n = send(c.fd, from.data(), std::min(from.size(), whole - c.sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) c.sent += static_cast<std::size_t>(n);
        if (n < 0 && errno != EAGAIN) c.over = true;
      }
      if (!c.over && c.sent < whole) ++pending;
    }
    if (pending > 0) std::this_thread::sleep_for(1ms);
  }
  std::this_thread::sleep_for(300ms);
  const std::uint64_t during = resident_kib(pid);
  unsigned held = 0, refused = 0, with_retry = 0;
  for (Sender& c : senders) {
    if (c.fd >= 0) read_ready(c.fd, c.answer);
    if (c.answer.rfind("HTTP/1.1 503", 0) == 0) {
      ++refused;
      if (c.answer.find("Retry-After: ") != std::string::npos) ++with_retry;
    } else if (c.answer.empty() && c.sent == whole) {
      ++held;
    }
  }
  // A sign-in form of a MiB: refused at its head.
  const int signin = connect_to(port, false);
  const std::string signin_head = "POST /signin HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                  "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(kBody) +
                                  "\r\n\r\n";
  send(signin, signin_head.data(), signin_head.size(), MSG_NOSIGNAL);
  std::string signin_answer;
  pollfd p{signin, POLLIN, 0};
  const auto signin_until = Clock::now() + 5s;
  while (signin_answer.find("\r\n") == std::string::npos && Clock::now() < signin_until && poll(&p, 1, 500) >= 0)
    if (read_ready(signin, signin_answer)) break;
  close(signin);
  for (Sender& c : senders)
    if (c.fd >= 0) close(c.fd);
  const std::uint64_t growth = during > before ? during - before : 0;
  std::cout << "large bodies: " << s.bodies << " connections each sending 1 MiB but a byte; " << held
            << " sent whole and not refused, " << refused << " refused 503 (" << with_retry
            << " with Retry-After); resident " << before / 1024 << " MiB before, " << during / 1024
            << " MiB while held (grew " << growth << " KiB); a sign-in of 1 MiB: "
            << (signin_answer.empty() ? "no answer" : signin_answer.substr(0, signin_answer.find('\r'))) << "\n";
  bool ok = true;
  if (growth >= kMostGrowthKib) {
    std::cout << "PROBLEM: the server grew by 64 MiB or more holding bodies\n";
    ok = false;
  }
  if (refused == 0 || with_retry != refused) {
    std::cout << "PROBLEM: no body past the budget was refused 503 with Retry-After\n";
    ok = false;
  }
  if (signin_answer.rfind("HTTP/1.1 413", 0) != 0) {
    std::cout << "PROBLEM: a sign-in body of a MiB was not refused 413\n";
    ok = false;
  }
  return ok;
}

// A server under a limit of 256 open files: a caller opens the dialog, then
// more connections than the server may hold each send part of a request
// line, a cut one opened again at once, from three addresses other than the
// callers'; the caller's OK must be written, a
// new caller served within 2 s, and the log must count the refusals.
bool half_open(const Settings& s, const fs::path& root) {
  const fs::path log = root / "serve-256.log";
  std::vector<std::string> args = {"--open"};
  for (const std::string& a : serve_args(root)) args.push_back(a);
  const ServeProcess server = start_serve(s.ventarw, args, log, 0, {"prlimit", "--nofile=256:256"});
  bool ok = true;
  // A connection per request, as a browser whose kept-alive one gave way
  // (idle ones do first) opens a new one.
  Caller signed_in(server.port, false);
  const bool opened_session = open_session(signed_in);
  auto page = signed_in.get("/dialog");
  if (!opened_session || !page || page->status != 200) {
    std::cout << "PROBLEM: under a limit of 256 files the dialog did not open before the attack\n";
    stop_serve(server);
    return false;
  }
  const std::string part = "GET /dialog HTTP/1.1\r\nHo";
  // Columns: the attacker's addresses; the callers come from 127.0.0.1.
  constexpr const char* kAttackers[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};
  std::atomic<bool> done{false};
  std::atomic<unsigned> opened{0}, cut{0};
  std::thread attacker([&] {
    std::vector<int> fds(s.half_open, -1);
    while (!done) {
      for (std::size_t i = 0; i < fds.size(); ++i) {
        int& fd = fds[i];
        if (fd >= 0 && still_open(fd)) continue;
        if (fd >= 0) {
          close(fd);
          ++cut;
        }
        fd = connect_to(server.port, false, kAttackers[i % std::size(kAttackers)]);
        if (fd >= 0) send(fd, part.data(), part.size(), MSG_NOSIGNAL);
        ++opened;
      }
      std::this_thread::sleep_for(20ms);
    }
    for (int fd : fds)
      if (fd >= 0) close(fd);
  });
  std::this_thread::sleep_for(1s);
  const double caller = normal_caller(server.port);
  Fields answers = registration_answers(page->body, 1);
  answers.emplace_back("close", "1");
  const auto ok_start = Clock::now();
  auto closed = signed_in.post("/dialog", answers);
  std::string ending = closed ? closed->body : "";
  int status = closed ? closed->status : 0;
  if (closed && closed->status == 303) {
    auto next = signed_in.get("/dialog");
    ending = next ? next->body : "";
    status = next ? next->status : 0;
  }
  const double ok_took = std::chrono::duration<double>(Clock::now() - ok_start).count();
  const bool written = ending.find("Your answers were received.") != std::string::npos;
  // The refusals are told once per interval: wait for the line, the attack going on.
  std::string told;
  for (const auto until = Clock::now() + 15s; told.empty() && Clock::now() < until;) {
    std::this_thread::sleep_for(250ms);
    std::ifstream in(log, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    const std::size_t at = text.find("at the connection caps");
    if (at != std::string::npos) told = text.substr(at, text.find('\n', at) - at);
  }
  done = true;
  attacker.join();
  std::cout << "half-open under 256 files: " << s.half_open << " connections from " << std::size(kAttackers)
            << " addresses with part of a request line (" << opened << " opened, " << cut
            << " cut by the server); the signed-in caller's OK "
            << (written ? std::string("written")
                : ending.find("could not be written") != std::string::npos
                    ? std::string("NOT written (\"could not be written\")")
                : status == 0 ? std::string("NOT written (no answer)")
                              : "NOT written (" + std::to_string(status) + ")")
            << " in " << ok_took * 1000 << " ms; a new caller "
            << (caller < 0 ? std::string("not answered") : "served in " + std::to_string(caller * 1000) + " ms")
            << "\n  log: " << (told.empty() ? "nothing" : told) << "\n";
  if (!written) {
    std::cout << "PROBLEM: the signed-in caller's OK was not written\n";
    ok = false;
  }
  if (caller < 0 || caller > std::chrono::duration<double>(kAnswerWithin).count()) {
    std::cout << "PROBLEM: a new caller was not served within 2 s\n";
    ok = false;
  }
  if (told.empty()) {
    std::cout << "PROBLEM: the log did not tell the refusals at the caps\n";
    ok = false;
  }
  const int code = stop_serve(server);
  if (code != 0) {
    std::cout << "PROBLEM: ventarw serve under 256 files ended with " << code << "\n";
    ok = false;
  }
  return ok;
}

bool run(const Settings& s) {
  const fs::path root = make_folder("ventarw-hostile-");
  prepare(s.examples, 1, kVariants[0], root);
  std::vector<std::string> args = {"--open"};
  for (const std::string& a : serve_args(root)) args.push_back(a);
  const ServeProcess server = start_serve(s.ventarw, args, root / "serve.log");
  bool held = true;

  std::atomic<bool> done{false};
  SlowResult slow;
  std::thread attackers([&] { slow = slow_clients(server.port, s, done); });
  double trickle = -1;
  std::thread trickler([&] {
    std::this_thread::sleep_for(1s);
    trickle = trickled_body(server.port);
  });
  unsigned answered = 0;
  double slowest = 0;
  const auto start = Clock::now();
  for (unsigned second = 1; Clock::now() - start < std::chrono::seconds(s.seconds); ++second) {
    std::this_thread::sleep_until(start + std::chrono::seconds(second));
    const double took = normal_caller(server.port);
    if (took < 0 || took > std::chrono::duration<double>(kAnswerWithin).count()) {
      std::cout << "PROBLEM: the caller of second " << second << " was not answered within 2 s\n";
      held = false;
    } else {
      ++answered;
      slowest = std::max(slowest, took);
    }
  }
  done = true;
  attackers.join();
  trickler.join();
  std::cout << "slow: " << s.slow << " connections, a header byte every " << s.interval_s << " s for " << s.seconds
            << " s (" << slow.opened << " opened, " << slow.ended_by_server << " cut by the server); " << answered
            << " callers answered, slowest " << slowest * 1000 << " ms\n";
  if (trickle < 0) {
    std::cout << "PROBLEM: the trickled body was not refused with 408 and the security headers in time\n";
    held = false;
  }

  const std::uint64_t before = resident_kib(server.pid);
  std::vector<std::string> statuses(s.flood);
  std::vector<std::thread> flooders;
  for (unsigned i = 0; i < s.flood; ++i)
    flooders.emplace_back([&, i] { statuses[i] = header_flood(server.port, std::size_t{s.flood_mb} << 20); });
  for (std::thread& t : flooders) t.join();
  std::this_thread::sleep_for(500ms);
  const std::uint64_t after = resident_kib(server.pid);
  const std::uint64_t growth = after > before ? after - before : 0;
  std::cout << "header flood: " << s.flood << " requests of " << s.flood_mb << " MB of header lines; resident "
            << before / 1024 << " MiB before, " << after / 1024 << " MiB after (grew " << growth << " KiB)\n";
  for (unsigned i = 0; i < s.flood; ++i) {
    std::cout << "  answer " << i + 1 << ": " << statuses[i] << "\n";
    if (statuses[i].rfind("HTTP/1.1 431", 0) != 0) {
      std::cout << "PROBLEM: a header flood was not answered 431\n";
      held = false;
    }
  }
  if (growth >= kMostGrowthKib) {
    std::cout << "PROBLEM: the server grew by 64 MiB or more\n";
    held = false;
  }
  if (!large_bodies(server.port, server.pid, s)) held = false;
  const double last = normal_caller(server.port);
  if (last < 0) {
    std::cout << "PROBLEM: a caller after the attacks was not answered\n";
    held = false;
  }
  const int code = stop_serve(server);
  if (code != 0) {
    std::cout << "PROBLEM: ventarw serve ended with " << code << "\n";
    held = false;
  }
  if (!half_open(s, root)) held = false;
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return held;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  if (!read_flags(argc, argv,
                  {{"--ventarw", &s.ventarw},
                   {"--examples", &s.examples},
                   {"--slow", &s.slow},
                   {"--seconds", &s.seconds},
                   {"--interval-s", &s.interval_s},
                   {"--flood", &s.flood},
                   {"--flood-mb", &s.flood_mb},
                   {"--bodies", &s.bodies},
                   {"--half-open", &s.half_open}}) ||
      s.ventarw.empty() || s.examples.empty() || s.slow == 0 || s.interval_s == 0) {
    std::cerr << "usage: ventarw_web_hostile --ventarw PATH --examples DIR [--slow N] [--seconds N] [--interval-s N]"
                 " [--flood N] [--flood-mb N] [--bodies N] [--half-open N]\n";
    return 2;
  }
  // The attacks hold more connections than a common soft limit of open files.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  try {
    return run(s) ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "ventarw_web_hostile: " << e.what() << "\n";
    return 1;
  }
}
