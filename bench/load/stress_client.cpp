// ventarw_web_stress: simulated callers completing the registration
// questionnaire through `ventarw serve` on loopback while the server is
// stopped again and again, mostly killed outright (SIGKILL, as a crash or a
// power cut of the process would), sometimes asked to stop (SIGTERM), and
// each time started again on the same port over the same files. A caller
// whose session died starts over; bounded in callers, stops and time.
//
// What must hold afterwards: every answer set a caller saw accepted (the OK
// answered) is in the answers whole and once; an answer set is cut short only
// by a kill, at most one per kill (the one the host thread was writing); no
// attempt is written twice; no number of a numbered answers file is drawn
// twice; the records of accepted callers hold their answers; the database
// passes PRAGMA integrity_check.
//
//   ventarw_web_stress --ventarw PATH --examples DIR [--callers N] [--concurrency N]
//                      [--interval-ms N] [--aim-us N] [--seconds N] [--seed N] [--keep]
//
// --keep leaves the folder of each run (answers, database, server logs) and
// names it.
#include "bench/load/answer_sets.h"
#include "bench/load/load_setup.h"
#include "bench/load/serve_process.h"
#include "bench/load/web_caller.h"
#include "emulator/store/sqlite_store.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace ventarw::web::load;
using Clock = std::chrono::steady_clock;

struct Settings {
  fs::path ventarw;
  fs::path examples;
  unsigned callers = 150;
  unsigned concurrency = 20;
  unsigned interval_ms = 300;  // mean time between two stops
  unsigned seconds = 300;
  unsigned seed = 1;
  unsigned aim_us = 1500;
  bool keep = false;  // the folder stays for a look afterwards
};

// The stops, in turn. A timed stop comes at a random moment; an aimed one a
// random 0 to --aim-us microseconds after a caller's OK went out, while the
// host thread is likely writing that caller's answers and record.
struct Stop {
  int signal;
  bool aimed;
};
constexpr Stop kStops[] = {{SIGKILL, true}, {SIGKILL, false}, {SIGTERM, true},
                           {SIGKILL, true}, {SIGKILL, false}, {SIGTERM, false}};

// Callers say when an OK goes out; an aimed stop waits for the next one.
class OkSignal {
 public:
  void sent() {
    std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_all();
  }
  // True when an OK went out within `timeout` of the call.
  bool wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    const unsigned before = count_;
    return changed_.wait_for(lock, timeout, [&] { return count_ != before; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  unsigned count_ = 0;
};

// An attempt is one caller's way from sign-in to the OK; its number, counted
// over the run, is the marker in the About box that finds its answer set.
enum class Outcome { BeforeOk, OkNotAccepted, Accepted };
struct Attempt {
  unsigned caller;
  Outcome outcome;
};

// The server and its restarts. Callers read the port, which stays the same.
class Server {
 public:
  Server(const Settings& s, const fs::path& root) : s_(s), root_(root) {
    current_ = start_serve(s.ventarw, serve_args(root), log(), 0);
    port_ = current_.port;
  }
  int port() const { return port_; }

  // Stops the server with `signal` and starts it again; gives the
  // milliseconds until it took connections again, or a negative number.
  double restart(int signal, std::vector<std::string>& problems) {
    const auto stopped = Clock::now();
    const int code = stop_serve(current_, signal);
    if (signal == SIGTERM && code != 0)
      problems.push_back("ventarw serve asked to stop ended with " + std::to_string(code));
    // The port is free again at once (the server binds it for reuse); a
    // start that fails is tried again for a while.
    for (int i = 0; i < 100; ++i) {
      try {
        current_ = start_serve(s_.ventarw, serve_args(root_), log(), port_);
        return std::chrono::duration<double, std::milli>(Clock::now() - stopped).count();
      } catch (const std::exception& e) {
        last_error_ = e.what();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    problems.push_back("ventarw serve did not start again: " + last_error_);
    return -1;
  }
  int stop() { return stop_serve(current_, SIGTERM); }

 private:
  fs::path log() { return root_ / ("serve-" + std::to_string(starts_++) + ".log"); }
  const Settings& s_;
  fs::path root_;
  ServeProcess current_;
  int port_ = 0;
  unsigned starts_ = 0;
  std::string last_error_;
};

// One attempt of caller n.
Outcome attempt(int port, unsigned n, unsigned number, OkSignal& ok_signal) {
  Caller c(port);
  if (!sign_in(c, kFirstId + n, kPassword)) return Outcome::BeforeOk;
  auto dialog = c.get("/dialog");
  if (!dialog || dialog->status != 200) return Outcome::BeforeOk;
  Fields fields = registration_answers(dialog->body, number);
  auto draft = c.post("/dialog/draft", fields);
  if (!draft || draft->status != 204) return Outcome::BeforeOk;
  fields.emplace_back("close", "1");
  ok_signal.sent();
  auto ok = c.post("/dialog", fields);
  return ok && ok->status == 303 ? Outcome::Accepted : Outcome::OkNotAccepted;
}

struct Tally {
  std::mutex mutex;
  std::map<unsigned, Attempt> attempts;  // by attempt number
  std::set<unsigned> accepted_callers;
  unsigned gave_up = 0;
  unsigned oks = 0;  // OKs sent, each drawing a number in TU
};

struct Stops {
  std::map<int, unsigned> by_signal;
  unsigned aimed = 0;
  std::vector<double> restart_ms;
};

bool run_variant(const Settings& s, const Variant& variant) {
  const fs::path root = make_folder("ventarw-stress");
  prepare(s.examples, s.callers, variant, root);
  Server server(s, root);
  std::vector<std::string> problems;

  Tally tally;
  Stops stops;
  OkSignal ok_signal;
  std::atomic<unsigned> next{0};
  std::atomic<unsigned> attempts{0};
  std::atomic<unsigned> finished{0};
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::seconds(s.seconds);
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < s.concurrency; ++w)
    workers.emplace_back([&] {
      for (unsigned n = next++; n < s.callers; n = next++) {
        bool accepted = false;
        while (!accepted && Clock::now() < deadline) {
          const unsigned number = attempts++;
          const Outcome outcome = attempt(server.port(), n, number, ok_signal);
          accepted = outcome == Outcome::Accepted;
          {
            std::lock_guard lock(tally.mutex);
            tally.attempts[number] = {n, outcome};
            if (outcome != Outcome::BeforeOk) ++tally.oks;
            if (accepted) tally.accepted_callers.insert(n);
          }
          // A caller whose session died tries again after a moment, as a
          // browser reconnecting would.
          if (!accepted) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!accepted) {
          std::lock_guard lock(tally.mutex);
          ++tally.gave_up;
        }
        ++finished;
      }
    });

  // The stops, at random times around the mean interval, while callers run.
  std::mt19937 random(s.seed);
  std::uniform_int_distribution<unsigned> pause(s.interval_ms / 2, s.interval_ms * 3 / 2);
  std::uniform_int_distribution<unsigned> aim(0, s.aim_us);
  std::mutex wait_mutex;
  std::condition_variable wake;
  std::thread stopper([&] {
    for (unsigned i = 0; finished < s.callers && Clock::now() < deadline; ++i) {
      {
        std::unique_lock lock(wait_mutex);
        wake.wait_for(lock, std::chrono::milliseconds(pause(random)), [&] { return finished >= s.callers; });
      }
      if (finished >= s.callers) break;
      const Stop stop = kStops[i % std::size(kStops)];
      if (stop.aimed && ok_signal.wait(std::chrono::milliseconds(s.interval_ms))) {
        std::this_thread::sleep_for(std::chrono::microseconds(aim(random)));
        ++stops.aimed;
      }
      const double ms = server.restart(stop.signal, problems);
      ++stops.by_signal[stop.signal];
      if (ms >= 0) stops.restart_ms.push_back(ms);
    }
  });
  for (std::thread& t : workers) t.join();
  wake.notify_all();
  stopper.join();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const int exit_code = server.stop();
  if (exit_code != 0) problems.push_back("ventarw serve ended with " + std::to_string(exit_code));

  // The answer sets written.
  std::vector<AnswerSet> sets;
  std::set<std::string> numbers;
  long highest = 0;
  if (!numbered(variant)) {
    split_sets(read_file(root / "c/ANSWERS.TXT"), "ANSWERS.TXT", sets);
  } else {
    // A number may be skipped: drawn, and the host killed before the file was made.
    NumberedSets found = read_numbered(root / "c/RESULTS", false, problems);
    sets = std::move(found.sets);
    numbers = std::move(found.numbers);
    highest = found.highest;
    // After 999 the numbers start again at 0 by design: a longer run would
    // find numbers drawn twice that were meant to be.
    if (tally.oks > 999)
      problems.push_back(std::to_string(tally.oks) + " OKs sent: the numbers wrapped; run fewer callers");
  }

  std::map<long, unsigned> whole_of_attempt;
  std::map<unsigned, unsigned> whole_of_caller;
  unsigned partial = 0, unanswered_written = 0;
  for (const AnswerSet& set : sets) {
    if (!set.whole) {
      ++partial;
      const auto found = tally.attempts.find(static_cast<unsigned>(set.number));
      if (set.number >= 0 && found != tally.attempts.end() && found->second.outcome == Outcome::Accepted)
        problems.push_back("accepted attempt " + std::to_string(set.number) + " cut short in " + set.where);
      continue;
    }
    if (set.number < 0) {
      problems.push_back("a whole answer set without its marker in " + set.where);
      continue;
    }
    if (++whole_of_attempt[set.number] > 1)
      problems.push_back("attempt " + std::to_string(set.number) + " written twice");
    const auto found = tally.attempts.find(static_cast<unsigned>(set.number));
    if (found == tally.attempts.end()) {
      problems.push_back("an answer set of attempt " + std::to_string(set.number) + ", never made");
      continue;
    }
    ++whole_of_caller[found->second.caller];
    if (found->second.outcome == Outcome::BeforeOk)
      problems.push_back("attempt " + std::to_string(set.number) + " written before its OK");
    else if (found->second.outcome == Outcome::OkNotAccepted)
      ++unanswered_written;
  }
  const unsigned kills = stops.by_signal[SIGKILL];
  if (partial > kills)
    problems.push_back(std::to_string(partial) + " answer sets cut short by " + std::to_string(kills) + " kills");
  unsigned accepted = 0;
  for (const auto& [number, made] : tally.attempts) {
    if (made.outcome != Outcome::Accepted) continue;
    ++accepted;
    if (whole_of_attempt[number] != 1)
      problems.push_back("accepted attempt " + std::to_string(number) + " not written whole");
  }

  // The records: SV stores the city, AV adds 10 to the balance once per run
  // of the result script that got that far, which an accepted attempt did.
  {
    ventarw::SqliteStore store((root / "load.db").string());
    for (unsigned n = 0; n < s.callers; ++n) {
      const auto record = store.find_user(kFirstId + n);
      if (!record) {
        problems.push_back("user " + std::to_string(kFirstId + n) + " lost");
        continue;
      }
      const unsigned runs = record->BALANCE / 10;
      const bool was_accepted = tally.accepted_callers.count(n) > 0;
      if (record->BALANCE % 10 != 0 || runs > whole_of_caller[n] || (was_accepted && runs == 0) ||
          (was_accepted && record->CITY != "Loadtown"))
        problems.push_back("user " + std::to_string(kFirstId + n) + ": balance " + std::to_string(record->BALANCE) +
                           ", city \"" + record->CITY + "\", " + std::to_string(whole_of_caller[n]) + " answer sets");
    }
  }
  const std::string integrity = integrity_of(root / "load.db");
  if (integrity != "ok") problems.push_back("integrity_check: " + integrity);
  if (tally.gave_up > 0) problems.push_back(std::to_string(tally.gave_up) + " callers did not get through in time");

  std::cout << "== " << variant.name << "\n"
            << "callers accepted: " << tally.accepted_callers.size() << " of " << s.callers << " (" << s.concurrency
            << " at a time), attempts: " << tally.attempts.size() << " (" << tally.oks
            << " sent their OK), wall time: " << wall << " s\n"
            << "stops: " << kills << " kills, " << stops.by_signal[SIGTERM] << " requests to stop (" << stops.aimed
            << " of them aimed at an OK); back in: median " << percentile(stops.restart_ms, 0.5) << " ms, max "
            << percentile(stops.restart_ms, 1.0) << " ms\n"
            << "answer sets: " << sets.size() - partial << " whole (" << accepted << " accepted, " << unanswered_written
            << " whose OK got no answer), " << partial << " cut short by a kill\n";
  if (numbered(variant))
    std::cout << "numbered files: " << numbers.size() << ", numbers drawn once each, recnum.dat past " << highest
              << "\n";
  std::cout << "integrity_check: " << integrity << "\n";
  for (const std::string& p : problems) std::cout << "PROBLEM: " << p << "\n";
  if (problems.empty()) std::cout << "nothing accepted was lost or written twice, no number drawn twice\n";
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
                                {"--callers", &s.callers},
                                {"--concurrency", &s.concurrency},
                                {"--interval-ms", &s.interval_ms},
                                {"--aim-us", &s.aim_us},
                                {"--seconds", &s.seconds},
                                {"--seed", &s.seed},
                                {"--keep", &s.keep}});
  if (!read || s.ventarw.empty() || s.examples.empty() || s.concurrency == 0 || s.interval_ms < 2) {
    std::cerr << "usage: ventarw_web_stress --ventarw PATH --examples DIR [--callers N] [--concurrency N]"
                 " [--interval-ms N] [--aim-us N] [--seconds N] [--seed N] [--keep]\n";
    return 2;
  }
  return run_variants("ventarw_web_stress", [&](const Variant& variant) { return run_variant(s, variant); });
}
