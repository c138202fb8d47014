// ventarw_board_nodes: one board served by several `ventarw serve` nodes
// side by side over one database and one drive folder, as machines behind a
// sticky balancer serve it: each caller's user belongs to one node, and a
// caller goes through the registration on that node only.
//
// The run: two nodes over a PostgreSQL database, 200 callers spread across
// them, some sending their form twice (over two connections at once, or again
// after the answer), and one node killed (SIGKILL) in the middle, just after
// one of its callers' OK went out, then started again on its port; its
// callers start again from the sign-in. What must hold afterwards is what
// board_checks.h checks: every accepted answer set once and whole, no number
// drawn twice, recnum.dat one past the highest (the kill may skip one), each
// user's balance what the accepted runs give (an OK the kill left unanswered
// may count or not, never twice), the database's own check ok; and every
// caller through, every form sent twice answered as sent once.
//
// --measure: callers per second through the registration, no kills and no
// double posts, with one and two processes over an SQLite file on this
// machine, and one and two nodes over PostgreSQL, side by side in one run.
//
//   ventarw_board_nodes --ventarw PATH --examples DIR --postgres ADDRESS|FILE
//                       [--callers N] [--users N] [--at-once N] [--seconds N]
//                       [--aim-us N] [--seed N] [--measure] [--keep]
#include "bench/load/board_checks.h"
#include "bench/load/load_setup.h"
#include "bench/load/serve_process.h"
#include "bench/load/server_board.h"
#include "bench/load/web_caller.h"

#include <sched.h>

#include <atomic>
#include <chrono>
#include <iomanip>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace ventarw::web::load;
using Clock = std::chrono::steady_clock;

struct Settings {
  fs::path ventarw;
  fs::path examples;
  fs::path postgres;       // the server's address, or a file holding it
  unsigned callers = 200;  // over all nodes
  unsigned users = 20;     // split between the nodes; a user is on one line at a time
  unsigned at_once = 4;    // callers of one node answering at once
  unsigned seconds = 90;   // callers not through by then fail the run
  unsigned aim_us = 1500;  // the kill comes 0 to this many microseconds after an OK went out
  unsigned seed = 1;
  bool measure = false;
  bool keep = false;
};

// Columns: name, records on the server (else an SQLite file), serve
// processes, one of them killed in the middle, forms sent twice.
struct Setup {
  const char* name;
  bool on_server;
  unsigned nodes;
  bool kill;
  bool doubles;
};
constexpr Setup kRun = {"two nodes over PostgreSQL, one killed", true, 2, true, true};
constexpr Setup kMeasured[] = {
    // clang-format off
    {"SQLite file, one process",   false, 1, false, false},
    {"SQLite file, two processes", false, 2, false, false},
    {"PostgreSQL, one node",       true,  1, false, false},
    {"PostgreSQL, two nodes",      true,  2, false, false},
    // clang-format on
};

// How a caller sends the dialog's form, by caller number in turn: once; over
// two connections of the session at once (a double click); once more after
// the answer came (a reload that sends it again).
enum class Send { Once, TwoAtOnce, AgainAfter };
constexpr Send kSends[] = {Send::Once, Send::TwoAtOnce, Send::Once, Send::AgainAfter};

// After 999 the numbered files start again at 0 by design.
constexpr std::size_t kMostOks = 999;

// One node: its server, restarted on the same port after the kill; the OKs
// its callers sent and those accepted, which the kill waits for.
struct Node {
  ServeProcess process;
  int port = 0;
  unsigned starts = 0;
  std::atomic<unsigned> oks{0};
  std::atomic<unsigned> accepted{0};
  std::vector<unsigned> callers;
};

fs::path log_of(const fs::path& root, unsigned node, unsigned start) {
  return root / ("node-" + std::to_string(node) + "-" + std::to_string(start) + ".log");
}

// A response's status; 0 for none (the connection cut, the node gone).
int status_of(const httplib::Result& r) { return r ? r->status : 0; }

// One attempt of a caller on its node, from the sign-in to the OK.
Sent attempt(Node& node, std::uint32_t user, unsigned marker, Send send, Ledger& ledger) {
  Caller c(node.port);
  if (!sign_in(c, user, kPassword)) return Sent::BeforeOk;
  auto dialog = c.get("/dialog");
  if (!dialog || dialog->status != 200) return Sent::BeforeOk;
  Fields fields = registration_answers(dialog->body, marker);
  fields.emplace_back("close", "1");
  ++node.oks;
  int first = 0, second = 0;
  if (send == Send::TwoAtOnce) {
    Caller twin = c.second_connection();
    std::thread other([&] { second = status_of(twin.post("/dialog", fields)); });
    first = status_of(c.post("/dialog", fields));
    other.join();
  } else {
    first = status_of(c.post("/dialog", fields));
    if (send == Send::AgainAfter && first == 303) second = status_of(c.post("/dialog", fields));
  }
  // A form sent twice is answered as the first was: its answers already went in.
  for (const int status : {first, second})
    if (status != 0 && status != 303)
      ledger.fail("marker " + std::to_string(marker) + ": the form answered " + std::to_string(status));
  if (first != 303 && second != 303) return Sent::OkUnanswered;
  ++node.accepted;
  return Sent::Accepted;
}

struct Outcome {
  bool held = false;
  double wall = 0;
  double per_second = 0;
};

Outcome serve_board(const Settings& s, const Variant& variant, const Setup& setup, const std::string& server) {
  const fs::path root = make_folder("ventarw-nodes");
  std::unique_ptr<ServerBoard> on_server;
  if (setup.on_server) on_server = std::make_unique<ServerBoard>(server, "nodes");
  const std::string db = setup.on_server ? on_server->address() : local_database(root);
  prepare(s.examples, s.users, variant, root, db);

  std::vector<Node> nodes(setup.nodes);
  for (unsigned n = 0; n < s.callers; ++n) nodes[n % s.users % setup.nodes].callers.push_back(n);
  for (unsigned i = 0; i < nodes.size(); ++i) {
    nodes[i].process = start_serve(s.ventarw, serve_args(root, db), log_of(root, i, nodes[i].starts++));
    nodes[i].port = nodes[i].process.port;
  }

  Ledger ledger;
  std::vector<std::mutex> lines(s.users);
  std::atomic<unsigned> markers{0};
  std::atomic<unsigned> through{0};
  std::atomic<unsigned> gave_up{0};
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::seconds(s.seconds);
  std::vector<std::thread> workers;
  for (Node& each : nodes) {
    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    for (unsigned w = 0; w < s.at_once; ++w)
      workers.emplace_back([&, next, on = &each] {
        Node& node = *on;
        for (std::size_t i = (*next)++; i < node.callers.size(); i = (*next)++) {
          const unsigned n = node.callers[i];
          const std::uint32_t user = kFirstId + n % s.users;
          const Send send = setup.doubles ? kSends[n % std::size(kSends)] : Send::Once;
          // Signing in again would end the user's earlier session.
          std::lock_guard line(lines[n % s.users]);
          bool accepted = false;
          while (!accepted && Clock::now() < deadline) {
            const unsigned marker = markers++;
            const Sent sent = attempt(node, user, marker, send, ledger);
            ledger.record(marker, user, sent);
            accepted = sent == Sent::Accepted;
            // A caller whose node went away comes back after a moment, as a
            // browser reconnecting would.
            if (!accepted) std::this_thread::sleep_for(std::chrono::milliseconds(100));
          }
          ++(accepted ? through : gave_up);
        }
      });
  }

  // The kill: once half of the last node's callers are through, just after
  // one of its OKs went out, while its host is likely writing.
  unsigned kills = 0;
  double back_ms = -1;
  std::thread killer;
  if (setup.kill) {
    killer = std::thread([&] {
      Node& last = nodes.back();
      const auto pause = [] { std::this_thread::sleep_for(std::chrono::microseconds(100)); };
      while (last.accepted < last.callers.size() / 2 && Clock::now() < deadline) pause();
      const unsigned oks = last.oks;
      const auto waited = Clock::now() + std::chrono::seconds(1);
      while (last.oks == oks && Clock::now() < waited) pause();
      std::mt19937 random(s.seed);
      std::this_thread::sleep_for(
          std::chrono::microseconds(std::uniform_int_distribution<unsigned>(0, s.aim_us)(random)));
      const auto stopped = Clock::now();
      stop_serve(last.process, SIGKILL);
      ++kills;
      try {
        last.process =
            start_serve_again(s.ventarw, serve_args(root, db), log_of(root, setup.nodes - 1, last.starts++), last.port);
        back_ms = std::chrono::duration<double, std::milli>(Clock::now() - stopped).count();
      } catch (const std::exception& e) {
        ledger.fail(std::string("the killed node did not start again: ") + e.what());
      }
    });
  }
  for (std::thread& t : workers) t.join();
  if (killer.joinable()) killer.join();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  for (const Node& node : nodes)
    if (const int code = stop_serve(node.process, SIGTERM); code != 0)
      ledger.fail("a node ended with " + std::to_string(code));
  if (setup.kill && kills == 0) ledger.fail("no node was killed");
  if (gave_up > 0) ledger.fail(std::to_string(gave_up) + " callers did not get through in time");
  if (numbered(variant) && ledger.oks() > kMostOks)
    ledger.fail(std::to_string(ledger.oks()) + " OKs sent: the numbers wrapped; run fewer callers");

  const Board board{root, variant, db, s.users, kills};
  const BoardReport report = check_board(board, ledger);
  Outcome outcome{report.problems.empty(), wall, through / wall};
  std::cout << "== " << variant.name << ", " << setup.name << "\n"
            << "callers through: " << through << " of " << s.callers << " (" << s.at_once << " at once on each of "
            << setup.nodes << (setup.nodes == 1 ? " node" : " nodes") << ", " << s.users
            << " users), attempts: " << ledger.attempts().size() << ", wall time: " << std::fixed
            << std::setprecision(2) << wall << " s, " << outcome.per_second << " callers/s\n"
            << std::defaultfloat;
  if (setup.kill) std::cout << "kills: " << kills << ", the node back in " << back_ms << " ms\n";
  print_report(std::cout, board, ledger, report);
  if (s.keep) {
    if (on_server) on_server->keep();
    std::cout << "kept: " << root.string() << (on_server ? " and schema " + on_server->schema() : "") << "\n";
  } else {
    fs::remove_all(root);
  }
  return outcome;
}

// The processors this process may run on (taskset narrows them; the
// database server keeps its own).
unsigned usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return std::thread::hardware_concurrency();
  return static_cast<unsigned>(CPU_COUNT(&set));
}

// The measured setups, each over both ways of keeping answers, and their table.
bool measure(const Settings& s, const std::string& server) {
  struct Row {
    const Setup* setup;
    const Variant* variant;
    Outcome outcome;
  };
  std::vector<Row> rows;
  for (const Variant& variant : kVariants)
    for (const Setup& setup : kMeasured) rows.push_back({&setup, &variant, serve_board(s, variant, setup, server)});
  std::cout << "\n"
            << s.callers << " callers, " << s.at_once << " at once per process, " << s.users << " users, "
            << usable_processors() << " processors this run may use\n"
            << "| answers kept in | setup | wall time | callers per second |\n|---|---|---:|---:|\n";
  bool held = true;
  for (const Row& row : rows) {
    std::cout << "| " << row.variant->name << " | " << row.setup->name << " | " << std::fixed << std::setprecision(2)
              << row.outcome.wall << " s | " << std::setprecision(1) << row.outcome.per_second << " |\n"
              << std::defaultfloat;
    held = held && row.outcome.held;
  }
  return held;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  const bool read = read_flags(argc, argv,
                               {{"--ventarw", &s.ventarw},
                                {"--examples", &s.examples},
                                {"--postgres", &s.postgres},
                                {"--callers", &s.callers},
                                {"--users", &s.users},
                                {"--at-once", &s.at_once},
                                {"--seconds", &s.seconds},
                                {"--aim-us", &s.aim_us},
                                {"--seed", &s.seed},
                                {"--measure", &s.measure},
                                {"--keep", &s.keep}});
  if (!read || s.ventarw.empty() || s.examples.empty() || s.postgres.empty() || s.users < 2 || s.at_once == 0 ||
      s.callers < s.users) {
    std::cerr << "usage: ventarw_board_nodes --ventarw PATH --examples DIR --postgres ADDRESS|FILE [--callers N]\n"
                 "       [--users N] [--at-once N] [--seconds N] [--aim-us N] [--seed N] [--measure] [--keep]\n"
                 "       (at least two users, and a caller for each)\n";
    return 2;
  }
  std::string server;
  try {
    server = server_address(s.postgres);
  } catch (const std::exception& e) {
    std::cerr << "ventarw_board_nodes: " << e.what() << "\n";
    return 2;
  }
  if (s.measure) {
    try {
      return measure(s, server) ? 0 : 1;
    } catch (const std::exception& e) {
      std::cerr << "ventarw_board_nodes: " << e.what() << "\n";
      return 1;
    }
  }
  return run_variants("ventarw_board_nodes",
                      [&](const Variant& variant) { return serve_board(s, variant, kRun, server).held; });
}
