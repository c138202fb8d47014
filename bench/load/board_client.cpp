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
// passes PRAGMA integrity_check.
//
//   ventarw_shared_board --ventarw PATH --examples DIR [--runs N] [--callers N]
//                        [--users N] [--keep]
#include "bench/load/answer_sets.h"
#include "bench/load/load_setup.h"
#include "bench/load/serve_process.h"
#include "bench/load/web_caller.h"
#include "emulator/store/sqlite_store.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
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

// What was sent and whether the host took it, by marker.
struct Tally {
  std::mutex mutex;
  std::map<unsigned, std::uint32_t> accepted;  // marker -> user
  std::vector<std::string> failures;
  void accept(unsigned marker, std::uint32_t user) {
    std::lock_guard lock(mutex);
    accepted[marker] = user;
  }
  void fail(std::string what) {
    std::lock_guard lock(mutex);
    failures.push_back(std::move(what));
  }
};

// One run process: `ventarw run` again and again, each with its own answers.
void run_process(const Settings& s, const fs::path& root, unsigned process, Tally& tally) {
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
    if (code == 0)
      tally.accept(marker, user_of(s, marker));
    else
      tally.fail("run " + std::to_string(marker) + " ended with " + std::to_string(code));
  }
}

// The callers of one server, a few at a time. A user is on one line of the
// board at a time, whichever server: signing in again, on this server or
// another over the same database, would end their earlier session.
void serve_callers(const Settings& s, int port, unsigned server, std::vector<std::mutex>& lines, Tally& tally) {
  std::atomic<unsigned> next{0};
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < kCallersAtOnce; ++w)
    workers.emplace_back([&] {
      for (unsigned n = next++; n < s.callers; n = next++) {
        const unsigned marker = kFirstServedMarker + server * s.callers + n;
        std::lock_guard line(lines[marker % s.users]);
        Caller c(port);
        if (!sign_in(c, user_of(s, marker), kPassword)) {
          tally.fail("caller " + std::to_string(marker) + " not signed in");
          continue;
        }
        auto dialog = c.get("/dialog");
        if (!dialog || dialog->status != 200) {
          tally.fail("caller " + std::to_string(marker) + " got no dialog");
          continue;
        }
        Fields fields = registration_answers(dialog->body, marker);
        fields.emplace_back("close", "1");
        auto ok = c.post("/dialog", fields);
        if (ok && ok->status == 303)
          tally.accept(marker, user_of(s, marker));
        else
          tally.fail("caller " + std::to_string(marker) + ": OK not accepted");
      }
    });
  for (std::thread& t : workers) t.join();
}

bool run_scenario(const Settings& s, const Variant& variant, const Scenario& scenario) {
  const fs::path root = make_folder("ventarw-board");
  prepare(s.examples, s.users, variant, root);
  Tally tally;
  std::vector<ServeProcess> servers;
  for (unsigned i = 0; i < scenario.servers; ++i)
    servers.push_back(start_serve(s.ventarw, serve_args(root), root / ("serve-" + std::to_string(i) + ".log")));

  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (unsigned p = 0; p < scenario.run_processes; ++p)
    threads.emplace_back([&, p] { run_process(s, root, p, tally); });
  std::vector<std::mutex> lines(s.users);  // each user's one line, shared by the servers
  for (unsigned i = 0; i < servers.size(); ++i)
    threads.emplace_back([&, i] { serve_callers(s, servers[i].port, i, lines, tally); });
  for (std::thread& t : threads) t.join();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::vector<std::string> problems = tally.failures;
  for (const ServeProcess& server : servers)
    if (const int code = stop_serve(server, SIGTERM); code != 0)
      problems.push_back("ventarw serve ended with " + std::to_string(code));

  std::vector<AnswerSet> sets;
  NumberedSets numbered_sets;
  if (numbered(variant)) {
    numbered_sets = read_numbered(root / "c/RESULTS", true, problems);
    sets = numbered_sets.sets;
  } else {
    split_sets(read_file(root / "c/ANSWERS.TXT"), "ANSWERS.TXT", sets);
  }
  std::map<long, unsigned> written;
  unsigned broken = 0;
  for (const AnswerSet& set : sets) {
    if (!set.whole || set.number < 0) {
      ++broken;
      problems.push_back("an answer set cut short or mixed with another in " + set.where);
      continue;
    }
    if (++written[set.number] > 1) problems.push_back("marker " + std::to_string(set.number) + " written twice");
    if (tally.accepted.count(static_cast<unsigned>(set.number)) == 0)
      problems.push_back("marker " + std::to_string(set.number) + " written but not accepted");
  }
  std::map<std::uint32_t, unsigned> runs_of_user;
  for (const auto& [marker, user] : tally.accepted) {
    ++runs_of_user[user];
    if (written[marker] != 1) problems.push_back("accepted marker " + std::to_string(marker) + " not written whole");
  }
  long credits_lost = 0;
  {
    ventarw::SqliteStore store((root / "load.db").string());
    for (unsigned n = 0; n < s.users; ++n) {
      const std::uint32_t id = kFirstId + n;
      const auto record = store.find_user(id);
      const unsigned runs = runs_of_user[id];
      credits_lost += static_cast<long>(runs) - (record ? static_cast<long>(record->BALANCE / 10) : 0);
      if (!record || record->BALANCE != 10 * runs || (runs > 0 && record->CITY != "Loadtown"))
        problems.push_back("user " + std::to_string(id) + ": balance " +
                           (record ? std::to_string(record->BALANCE) : "-") + " after " + std::to_string(runs) +
                           " runs of AV,BALANCE,10");
    }
  }
  const std::string integrity = integrity_of(root / "load.db");
  if (integrity != "ok") problems.push_back("integrity_check: " + integrity);

  const unsigned sent = scenario.run_processes * s.runs + scenario.servers * s.callers;
  std::cout << "== " << variant.name << ", " << scenario.name << "\n"
            << "accepted: " << tally.accepted.size() << " of " << sent << " (" << scenario.run_processes << " x "
            << s.runs << " runs, " << scenario.servers << " x " << s.callers << " callers) over " << s.users
            << " users, wall time: " << wall << " s\n"
            << "answer sets: " << sets.size() << " (" << broken
            << " cut short or mixed with another), credits lost: " << credits_lost << " of " << tally.accepted.size()
            << ", integrity_check: " << integrity << "\n";
  if (numbered(variant))
    std::cout << "numbered files: " << numbered_sets.files << " (" << numbered_sets.files - numbered_sets.numbers.size()
              << " numbers drawn twice), recnum.dat: " << numbered_sets.counter << "\n";
  const std::size_t shown = std::min<std::size_t>(problems.size(), kProblemsShown);
  for (std::size_t i = 0; i < shown; ++i) std::cout << "PROBLEM: " << problems[i] << "\n";
  if (problems.size() > shown) std::cout << "PROBLEM: ... and " << problems.size() - shown << " more\n";
  if (problems.empty()) std::cout << "every answer set once and whole, every credit kept, no number drawn twice\n";
  if (s.keep)
    std::cout << "kept: " << root.string() << "\n";
  else
    fs::remove_all(root);
  return problems.empty();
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
