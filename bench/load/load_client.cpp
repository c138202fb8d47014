// ventarw_web_load: many simulated callers completing the registration
// questionnaire through `ventarw serve` on loopback, bounded in callers and
// time. It checks that no answer set is lost and no numbered answers file is
// used twice, and prints the figures that docs/web.md quotes.
//
//   ventarw_web_load --ventarw PATH --examples DIR [--callers N] [--concurrency N] [--seconds N]
#include "bench/load/load_setup.h"
#include "bench/load/serve_process.h"
#include "bench/load/web_caller.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace ventarw::web::load;
using Clock = std::chrono::steady_clock;

// One pool of callers for each variant, shared out over concurrency threads. The seconds limit
// when a caller may still start: one already under way runs to its end, so the wall time can go
// past it.
struct Settings {
  fs::path ventarw;
  fs::path examples;
  unsigned callers = 200;
  unsigned concurrency = 20;
  unsigned seconds = 120;
};

// One caller from sign-in to sign-out; gives the seconds the OK took, or a
// negative number when something failed.
double run_caller(int port, unsigned n) {
  Caller c(port);
  if (!sign_in(c, kFirstId + n, kPassword)) return -1;
  auto dialog = c.get("/dialog");
  if (!dialog || dialog->status != 200) return -1;
  // The caller's number goes into the answers as its marker, which problems_of later looks for in
  // the written files. The first field is the page's token, kept here for the sign-out.
  Fields fields = registration_answers(dialog->body, n);
  const std::string token = fields.front().second;
  // The draft the page saves while the caller types, then the OK.
  auto draft = c.post("/dialog/draft", fields);
  if (!draft || draft->status != 204) return -1;
  // Only the OK carries this field, so the draft before it is posted without it. The clock starts
  // after the draft, and the time returned covers the OK post alone.
  fields.emplace_back("close", "1");
  const auto start = Clock::now();
  auto ok = c.post("/dialog", fields);
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  if (!ok || ok->status != 303) return -1;
  // The redirect alone does not count as success: the page must also say that the questionnaire is
  // over before the caller goes into the done list.
  auto done = c.get("/dialog");
  if (!done || done->body.find("The questionnaire is over") == std::string::npos) return -1;
  c.post("/signout", {{"token", token}});
  return took;
}

// The answer sets written, by marker; every one must be there exactly once.
std::vector<std::string> problems_of(const Variant& variant, const fs::path& drive, const std::vector<unsigned>& done) {
  std::vector<std::string> problems;
  std::map<std::string, int> seen;
  auto count_markers = [&](const std::string& text) {
    // Cuts each marker off before " was here", so "load caller 7 was here" counts under "load
    // caller 7", the key the check by caller builds again below. Caller 70 gets a key of its own.
    for (std::size_t at = text.find("load caller "); at != std::string::npos; at = text.find("load caller ", at + 1))
      ++seen[text.substr(at, text.find(" was here", at) - at)];
  };
  if (!numbered(variant)) {
    count_markers(read_file(drive / "ANSWERS.TXT"));
  } else {
    // Holds what follows the first dot of each file name. A.001 and B.001 are different files but
    // both give 001, so the second insert fails and the number is reported as used twice.
    std::set<std::string> numbers;
    for (const auto& entry : fs::directory_iterator(drive / "RESULTS")) {
      const std::string name = entry.path().filename().string();
      if (name == "recnum.dat" || name == ".keep") continue;
      const std::string text = read_file(entry.path());
      // First and last place differ only when the text occurs more than once. A file without it
      // passes here; a missing answer set shows up in the count by caller.
      if (text.find("end of record") != text.rfind("end of record"))
        problems.push_back(name + " holds two answer sets");
      if (!numbers.insert(name.substr(name.find('.') + 1)).second)
        problems.push_back("number of " + name + " used twice");
      count_markers(text);
    }
    // The counter must be one past the number of finished callers, as bare text: after 200 of them
    // exactly "201", without a line end. A caller who drew a number but did not finish shows up
    // here too.
    const std::string counter = read_file(drive / "RESULTS/recnum.dat");
    if (counter != std::to_string(done.size() + 1)) problems.push_back("recnum.dat holds " + counter);
  }
  for (const unsigned n : done) {
    // Looking up a missing marker adds it with a count of 0, so after this loop each finished
    // caller has an entry in seen, which the size check below relies on.
    const int times = seen["load caller " + std::to_string(n)];
    if (times != 1)
      problems.push_back("caller " + std::to_string(n) + "'s answers written " + std::to_string(times) + " times");
  }
  // Any surplus entry is therefore the marker of a caller not in done. With callers 0 and 1 done
  // and markers 0 and 2 found, seen ends with three entries against two.
  if (seen.size() != done.size()) problems.push_back("answer sets of callers who did not finish");
  return problems;
}

bool run_variant(const Settings& s, const Variant& variant) {
  const fs::path root = make_folder("ventarw-load");
  prepare(s.examples, s.callers, variant, root);
  const ServeProcess server = start_serve(s.ventarw, serve_args(root), root / "serve.log");

  // Hands each caller number to one thread only, so no two threads use the same user or marker.
  std::atomic<unsigned> next{0};
  std::mutex mutex;
  std::vector<unsigned> done;
  std::vector<double> ok_times;
  std::vector<double> caller_times;
  unsigned failed = 0;
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::seconds(s.seconds);
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < s.concurrency; ++w)
    workers.emplace_back([&] {
      // A number drawn at or past the caller count ends the thread. One drawn after the deadline
      // is dropped without counting as failed, and is reported below as not started.
      for (unsigned n = next++; n < s.callers && Clock::now() < deadline; n = next++) {
        const auto began = Clock::now();
        const double took = run_caller(server.port, n);
        const double whole = std::chrono::duration<double>(Clock::now() - began).count();
        // Taken only after the caller is through, so callers overlap fully; it guards done, both
        // time lists and failed.
        std::lock_guard lock(mutex);
        if (took < 0) {
          ++failed;
          continue;
        }
        done.push_back(n);
        ok_times.push_back(took);
        caller_times.push_back(whole);
      }
    });
  // From here on the lists are read without the mutex, which needs all the workers to have ended.
  for (std::thread& t : workers) t.join();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  // The server is stopped before its files are read, so the check sees their final state. Its exit
  // code is judged with the other problems.
  const int exit_code = stop_serve(server);

  std::vector<std::string> problems = problems_of(variant, root / "c", done);
  if (failed > 0) problems.push_back(std::to_string(failed) + " callers failed");
  if (done.size() < s.callers)
    problems.push_back(std::to_string(s.callers - done.size() - failed) + " callers not started in time");
  if (exit_code != 0) problems.push_back("ventarw serve ended with " + std::to_string(exit_code));

  std::cout << "== " << variant.name << "\n"
            << "callers completed: " << done.size() << " of " << s.callers << " (" << s.concurrency << " at a time)\n"
            << "wall time: " << wall << " s, " << static_cast<double>(done.size()) / wall << " callers/s\n"
            << "OK post (PLUGDIALOG, answers written): median " << percentile(ok_times, 0.5) * 1000 << " ms, p95 "
            << percentile(ok_times, 0.95) * 1000 << " ms, max " << percentile(ok_times, 1.0) * 1000 << " ms\n"
            << "whole caller (sign-in to sign-out): median " << percentile(caller_times, 0.5) * 1000 << " ms, p95 "
            << percentile(caller_times, 0.95) * 1000 << " ms\n";
  for (const std::string& p : problems) std::cout << "PROBLEM: " << p << "\n";
  std::cout << (problems.empty() ? "no answer set lost, none written twice, no number used twice\n" : "");
  fs::remove_all(root);
  return problems.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  const bool read = read_flags(argc, argv,
                               {{"--ventarw", &s.ventarw},
                                {"--examples", &s.examples},
                                {"--callers", &s.callers},
                                {"--concurrency", &s.concurrency},
                                {"--seconds", &s.seconds}});
  // Without a worker thread no caller would ever run, so a concurrency of 0 is refused. Exit code
  // 2 keeps a wrong command line apart from a failed run, which gives 1.
  if (!read || s.ventarw.empty() || s.examples.empty() || s.concurrency == 0) {
    std::cerr
        << "usage: ventarw_web_load --ventarw PATH --examples DIR [--callers N] [--concurrency N] [--seconds N]\n";
    return 2;
  }
  return run_variants("ventarw_web_load", [&](const Variant& variant) { return run_variant(s, variant); });
}
