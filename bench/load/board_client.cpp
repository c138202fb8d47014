// ventarw_shared_board: several host processes over one board at once, as a
// board of several lines runs them: `ventarw run` processes side by side,
// two `ventarw serve` processes on two ports, and `serve` beside `run`, all
// over one drive C: and one database, each sending callers through the
// registration (answers appended to one file, then numbered files).
//
// What must hold afterwards: every run and every caller's OK succeeded, and
// its answer set is in the answers whole and once; no numbered file holds two
// sets, no number is drawn twice, recnum.dat is one past the highest number;
// each user's balance is exactly 10 times the runs made for that user (AV
// adds 10 each time) and their city is the one SV stored; the database
// passes PRAGMA integrity_check (the checks: board_checks.h).
//
//   ventarw_shared_board --ventarw PATH --examples DIR [--runs N] [--callers N]
//                        [--users N] [--keep]
#include "bench/load/board_checks.h"
#include "bench/load/load_setup.h"
#include "bench/load/serve_process.h"
#include "bench/load/web_caller.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace ventarw::web::load;

struct Settings {
  fs::path ventarw;
  fs::path examples;
  unsigned runs = 50;     // per run process
  unsigned callers = 50;  // per server
  unsigned users = 5;     // runs and callers share these records, so that their changes meet
  bool keep = false;
};

// Columns: what runs side by side, the serve processes, the run processes.
struct Scenario {
  const char* name;
  unsigned servers;
  unsigned run_processes;
};
constexpr Scenario kScenarios[] = {
    // clang-format off
    {"four run processes",  0, 4},
    {"two serve processes", 2, 0},
    {"serve beside run",    1, 2},
    // clang-format on
};

// Problems listed per scenario; the rest are counted.
constexpr std::size_t kProblemsShown = 200;
// Callers of one server answering at once.
constexpr unsigned kCallersAtOnce = 4;
// Markers of served callers start here; those of runs count from 0.
constexpr unsigned kFirstServedMarker = 100000;

// Runs a program with its standard output and error appended to `log`; gives
// its exit code, or 128 + the signal that ended it.
int run_program(const fs::path& program, const std::vector<std::string>& args, const fs::path& log) {
  std::vector<std::string> all{program.string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::uint32_t user_of(const Settings& s, unsigned marker) { return kFirstId + marker % s.users; }

// One run process: `ventarw run` again and again, each with its own answers.
void run_process(const Settings& s, const fs::path& root, unsigned process, Ledger& ledger) {
  const fs::path log = root / ("run-" + std::to_string(process) + ".log");
  for (unsigned r = 0; r < s.runs; ++r) {
    const unsigned marker = process * s.runs + r;
    const fs::path answers = root / ("answers-" + std::to_string(marker) + ".json");
    std::ofstream(answers) << R"({"controls": {"3": "Loadtown", "4": ")" << ventarw::web::load::marker(marker)
                           << R"(\nsecond line", "6": true}})";
    std::vector<std::string> args{"run", "--user", std::to_string(user_of(s, marker)), "--answers", answers.string()};
    const std::vector<std::string> serve = serve_args(root);
    args.insert(args.end(), serve.begin(), serve.end());
    const int code = run_program(s.ventarw, args, log);
    ledger.record(marker, user_of(s, marker), code == 0 ? Sent::Accepted : Sent::OkUnanswered);
    if (code != 0) ledger.fail("run " + std::to_string(marker) + " ended with " + std::to_string(code));
  }
}

// The callers of one server, a few at a time. A user is on one line of the
// board at a time, whichever server: signing in again, on this server or
// another over the same database, would end their earlier session.
void serve_callers(const Settings& s, int port, unsigned server, std::vector<std::mutex>& lines, Ledger& ledger) {
  std::atomic<unsigned> next{0};
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < kCallersAtOnce; ++w)
    workers.emplace_back([&] {
      for (unsigned n = next++; n < s.callers; n = next++) {
        const unsigned marker = kFirstServedMarker + server * s.callers + n;
        std::lock_guard line(lines[marker % s.users]);
        Caller c(port);
        if (!sign_in(c, user_of(s, marker), kPassword)) {
          ledger.fail("caller " + std::to_string(marker) + " not signed in");
          continue;
        }
        auto dialog = c.get("/dialog");
        if (!dialog || dialog->status != 200) {
          ledger.fail("caller " + std::to_string(marker) + " got no dialog");
          continue;
        }
        Fields fields = registration_answers(dialog->body, marker);
        fields.emplace_back("close", "1");
        auto ok = c.post("/dialog", fields);
        const bool accepted = ok && ok->status == 303;
        ledger.record(marker, user_of(s, marker), accepted ? Sent::Accepted : Sent::OkUnanswered);
        if (!accepted) ledger.fail("caller " + std::to_string(marker) + ": OK not accepted");
      }
    });
  for (std::thread& t : workers) t.join();
}

bool run_scenario(const Settings& s, const Variant& variant, const Scenario& scenario) {
  const fs::path root = make_folder("ventarw-board");
  prepare(s.examples, s.users, variant, root);
  Ledger ledger;
  std::vector<ServeProcess> servers;
  for (unsigned i = 0; i < scenario.servers; ++i)
    servers.push_back(start_serve(s.ventarw, serve_args(root), root / ("serve-" + std::to_string(i) + ".log")));

  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (unsigned p = 0; p < scenario.run_processes; ++p)
    threads.emplace_back([&, p] { run_process(s, root, p, ledger); });
  std::vector<std::mutex> lines(s.users);  // each user's one line, shared by the servers
  for (unsigned i = 0; i < servers.size(); ++i)
    threads.emplace_back([&, i] { serve_callers(s, servers[i].port, i, lines, ledger); });
  for (std::thread& t : threads) t.join();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (const ServeProcess& server : servers)
    if (const int code = stop_serve(server, SIGTERM); code != 0)
      ledger.fail("ventarw serve ended with " + std::to_string(code));

  const Board board{root, variant, local_database(root), s.users, 0};
  const BoardReport report = check_board(board, ledger);
  const unsigned sent = scenario.run_processes * s.runs + scenario.servers * s.callers;
  std::cout << "== " << variant.name << ", " << scenario.name << "\n"
            << "accepted: " << ledger.accepted() << " of " << sent << " (" << scenario.run_processes << " x " << s.runs
            << " runs, " << scenario.servers << " x " << s.callers << " callers) over " << s.users
            << " users, wall time: " << wall << " s\n";
  print_report(std::cout, board, ledger, report, kProblemsShown);
  if (s.keep)
    std::cout << "kept: " << root.string() << "\n";
  else
    fs::remove_all(root);
  return report.problems.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  const bool read = read_flags(argc, argv,
                               {{"--ventarw", &s.ventarw},
                                {"--examples", &s.examples},
                                {"--runs", &s.runs},
                                {"--callers", &s.callers},
                                {"--users", &s.users},
                                {"--keep", &s.keep}});
  if (!read || s.ventarw.empty() || s.examples.empty() || s.users == 0 || s.runs * 4 + s.callers * 2 > 999) {
    std::cerr
        << "usage: ventarw_shared_board --ventarw PATH --examples DIR [--runs N] [--callers N] [--users N] [--keep]\n"
           "       (at most 999 answer sets a scenario, or the numbered files wrap)\n";
    return 2;
  }
  return run_variants("ventarw_shared_board", [&](const Variant& variant) {
    bool held = true;
    for (const Scenario& scenario : kScenarios) held = run_scenario(s, variant, scenario) && held;
    return held;
  });
}
