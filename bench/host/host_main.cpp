// bench_host: `ventarw serve --open` under load on loopback. At 1, 16, 64 and
// 256 callers at a time it runs the same server's static page, then whole
// registration questionnaires, each stage bounded in count and time; every
// answer set must be in the answers file once, and the processor time of the
// server's host thread over each questionnaire stage is noted. Then the
// server's resident memory with slots open, the module's lists of callers
// reckoned apart from the host's own, and again with a module that keeps no
// lists up to --quiet-slots.
// Writes whitespace-separated lines for bench_report.
//
//   bench_host --ventarw PATH --examples DIR --out FILE [--seconds S] [--count N]
//              [--static-count N] [--slots N] [--slot-marks N,N...] [--slot-seconds S]
//              [--quiet-module PATH] [--quiet-slots N] [--list-record-bytes B] [--only-slots 1]
//              [--only-stages N,N...]
// --only-stages runs only the load stages at those callers at a time (both
// kinds of connection) and no slot stage: for comparing two builds quickly.
#include "slots.h"
#include "thread_time.h"
#include "visits.h"
#include "workspace.h"

#include "bench/load/serve_process.h"
#include "bench/load/web_caller.h"
#include "emulator/core/slot_runner.h"
#include "plugin/connect_list.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ventarw::web::load::ServeProcess;

// Columns: callers at a time, whether each caller keeps its connection open
// between requests as a browser does. The table is with a connection per
// request; the kept-alive row beside it shows what a browser meets.
struct Stage {
  unsigned concurrency;
  bool keep_alive;
};
constexpr Stage kStages[] = {{1, false}, {16, false}, {64, false}, {256, false}, {1, true}};
constexpr std::size_t kProblemsShown = 20;
constexpr unsigned kSlotCallers = 8;
constexpr const char* kArgline = "C:\\REGISTER.DLG,C:\\REGISTER.RES";
constexpr const char* kHostThread = "host";  // the server's thread of entry-point calls

struct Settings {
  fs::path ventarw;
  fs::path examples;
  fs::path out;
  double seconds = 10;
  unsigned count = 2000;
  unsigned static_count = 20000;
  unsigned slots = 10000;
  std::vector<unsigned> slot_marks = {10, 1000, 4000};
  double slot_seconds = 60;
  fs::path quiet_module;
  unsigned quiet_slots = 10000;
  double list_record_bytes = 0;  // 0: as this build's list reserves them
  bool only_slots = false;
  std::vector<unsigned> only_stages;  // empty: every stage, then the slots
};

ServeProcess start(const Settings& s, const Workspace& ws, const char* log, const fs::path& plugin = {},
                   unsigned slots = 0) {
  std::vector<std::string> args = {"--open",
                                   "--max-sessions",
                                   std::to_string((slots ? slots : s.slots) + 16),
                                   "--db",
                                   ws.database().string(),
                                   "--drive",
                                   "C=" + ws.drive().string(),
                                   "--now",
                                   "2026-12-22T14:05:00"};
  if (!plugin.empty()) args.insert(args.end(), {"--plugin", plugin.string()});
  args.push_back(kArgline);
  return ventarw::web::load::start_serve(s.ventarw, args, ws.root() / log);
}

// The bytes of the lists of callers that n slots, opened one after another
// and all still open, hold in their modules' objects: slot k (from 0) has
// the roll call of the k + 1 present when it started (cut to what one
// broadcast holds) and an enter for each of the n - 1 - k after it.
double lists_bytes(unsigned n, double per_record) {
  std::vector<double> bytes_at(static_cast<std::size_t>(n) + 1, 0);
  ConnectionList list;
  for (unsigned records = 1; records <= n; ++records) {
    tagVnBroadEnter r{};
    r.MultiID = static_cast<std::int32_t>(records);
    list.add_front(r);
    bytes_at[records] = per_record > 0 ? per_record * records : static_cast<double>(list.bytes_reserved());
  }
  double total = 0;
  for (unsigned k = 0; k < n; ++k) total += bytes_at[std::min<std::size_t>(k + 1, ventarw::kMaxRollCall) + (n - 1 - k)];
  return total;
}

void write_marks(std::ostream& out, const char* run, const SlotMemory& m) {
  out << "openclose_sessions " << open_close_sessions() << "\n";
  for (const SlotMark& mark : m.marks)
    out << "memory " << run << "_" << mark.slots << " " << mark.slots << " " << mark.resident.rss_kib << " "
        << mark.resident.hwm_kib << "\n"
        << "openclose " << run << " " << mark.slots << " " << mark.open_ms << " " << mark.close_ms << "\n";
}

// Memory with the real module (lists reckoned apart) and with the quiet one.
void slot_stages(const Settings& s, const Workspace& ws, std::ostream& out) {
  const ServeProcess idle = start(s, ws, "slots.log");
  const SlotMemory m = measure_slots(idle, s.slots, s.slot_seconds, kSlotCallers, s.slot_marks);
  // Stopping the server ends every session: each closes its slot and tells the others.
  const auto stop_start = std::chrono::steady_clock::now();
  ventarw::web::load::stop_serve(idle);
  out << "close_all_seconds " << std::chrono::duration<double>(std::chrono::steady_clock::now() - stop_start).count()
      << "\n";
  out << "memory idle 0 " << m.idle.rss_kib << " " << m.idle.hwm_kib << "\n"
      << "memory one 1 " << m.one.rss_kib << " " << m.one.hwm_kib << "\n"
      << "memory many " << m.opened << " " << m.many.rss_kib << " " << m.many.hwm_kib << "\n"
      << "slots " << m.wanted << " " << m.opened << " " << m.refused_status << " " << m.seconds << " " << s.slot_seconds
      << "\n";
  std::cerr << "host memory: " << m.opened << " slots open in " << m.seconds << " s"
            << (m.refused_status != 0 ? ", then refused with " + std::to_string(m.refused_status) : "") << "\n";
  write_marks(out, "real", m);
  // The host's own per slot at the largest count measured with the real module.
  const SlotMark* largest = m.marks.empty() ? nullptr : &m.marks.back();
  if (largest != nullptr) {
    const unsigned n = largest->slots;
    double records = 0;
    for (unsigned k = 0; k < n; ++k) records += std::min<double>(k + 1, ventarw::kMaxRollCall) + (n - 1 - k);
    out << "list_record_bytes " << lists_bytes(n, s.list_record_bytes) / records << "\n";
  }
  for (const SlotMark& mark : m.marks) {
    const double lists = lists_bytes(mark.slots, s.list_record_bytes);
    const double grown = (static_cast<double>(mark.resident.rss_kib) - static_cast<double>(m.idle.rss_kib)) * 1024;
    out << "lists " << mark.slots << " " << lists << " " << grown << "\n";
    if (&mark == largest)
      out << "slots_host_per_slot_kib " << (grown - lists) / mark.slots / 1024 << "\n"
          << "slots_lists_per_slot_kib " << lists / mark.slots / 1024 << "\n"
          << "slots_measured_at " << mark.slots << "\n";
  }

  if (s.quiet_module.empty()) return;
  const ServeProcess quiet = start(s, ws, "quiet.log", s.quiet_module, s.quiet_slots);
  const SlotMemory q = measure_slots(quiet, s.quiet_slots, s.slot_seconds, kSlotCallers, {10, 1000, s.quiet_slots});
  ventarw::web::load::stop_serve(quiet);
  out << "memory quiet_idle 0 " << q.idle.rss_kib << " " << q.idle.hwm_kib << "\n";
  write_marks(out, "quiet", q);
  std::cerr << "host memory, a module that keeps no lists: " << q.opened << " slots open in " << q.seconds << " s\n";
  for (const SlotMark& mark : q.marks) {
    out << "open_close_ms_" << mark.slots << " " << mark.open_ms + mark.close_ms << "\n";
    if (mark.slots == s.quiet_slots)
      out << "slots_" << mark.slots << "_host_mib "
          << (static_cast<double>(mark.resident.rss_kib) - static_cast<double>(q.idle.rss_kib)) / 1024 << "\n";
  }
}

double ms(double seconds) { return seconds * 1000; }

// Every completed questionnaire's answer set is there exactly once, and
// nothing else is.
std::vector<std::string> answer_problems(const Workspace& ws, const std::vector<unsigned>& done) {
  std::map<std::string, unsigned> sets = ws.answer_sets();
  std::vector<std::string> problems;
  for (const unsigned n : done) {
    const auto it = sets.find(ventarw::web::load::marker(n));
    const unsigned times = it == sets.end() ? 0 : it->second;
    if (times != 1)
      problems.push_back("questionnaire " + std::to_string(n) + " written " + std::to_string(times) + " times");
    if (it != sets.end()) sets.erase(it);
  }
  for (const auto& [mark, times] : sets)
    problems.push_back(std::to_string(times) + " answer sets of questionnaires not completed (" + mark + ")");
  return problems;
}

bool run(const Settings& s, std::ostream& out) {
  Workspace ws(s.examples);
  std::vector<std::string> problems;
  if (s.only_slots) {
    slot_stages(s, ws, out);
    return true;
  }
  const ServeProcess server = start(s, ws, "load.log");
  const std::size_t dialog_bytes = dialog_page_bytes(server.port);
  const StaticPage page = closest_static_page(server.port, dialog_bytes);
  out << "page dialog /dialog " << dialog_bytes << "\npage static " << page.path << " " << page.bytes << "\n";
  out << "bounds " << s.count << " " << s.static_count << " " << s.seconds << "\n";

  std::vector<unsigned> written;
  unsigned next = 0;
  for (const Stage& stage : kStages) {
    const unsigned c = stage.concurrency;
    if (!s.only_stages.empty() && std::find(s.only_stages.begin(), s.only_stages.end(), c) == s.only_stages.end())
      continue;
    const StageResult st =
        run_stage([&](unsigned) { return static_page(server.port, page.path, page.bytes, stage.keep_alive); }, 0, c,
                  s.static_count, s.seconds);
    const std::optional<double> host_before = thread_cpu_seconds(server.pid, kHostThread);
    const StageResult q = run_stage([&](unsigned n) { return questionnaire(server.port, n, stage.keep_alive); }, next,
                                    c, s.count, s.seconds);
    const std::optional<double> host_after = thread_cpu_seconds(server.pid, kHostThread);
    next += s.count;
    written.insert(written.end(), q.done.begin(), q.done.end());
    const std::vector<std::string> lost = answer_problems(ws, written);
    problems.insert(problems.end(), lost.begin(), lost.end());
    const char* connections = stage.keep_alive ? "kept" : "fresh";
    for (const auto& [what, r] : {std::pair{"questionnaire", &q}, std::pair{"static", &st}})
      out << "load " << what << " " << connections << " " << c << " " << r->done.size() << " " << r->failed << " "
          << r->wall << " " << ms(percentile(r->whole, 0.5)) << " " << ms(percentile(r->whole, 0.99)) << " "
          << ms(percentile(r->part, 0.5)) << " " << ms(percentile(r->part, 0.99)) << "\n";
    if (host_before && host_after)
      out << "hostcpu " << connections << " " << c << " " << *host_after - *host_before << "\n";
    out << "records " << connections << " " << c << " " << written.size() << " " << ws.answer_count() << " "
        << (lost.empty() ? "all" : "missing") << "\n";
    std::cerr << "host load, " << c << " at a time (" << connections << " connections): " << q.done.size()
              << " questionnaires in " << q.wall << " s, " << st.done.size() << " static visits in " << st.wall
              << " s; answers file holds " << ws.answer_count() << " of " << written.size() << "\n";
    if (q.failed + st.failed > 0)
      problems.push_back(std::to_string(q.failed) + " questionnaires and " + std::to_string(st.failed) +
                         " static visits failed at " + std::to_string(c) + " at a time");
  }
  if (const int code = ventarw::web::load::stop_serve(server); code != 0)
    problems.push_back("ventarw serve ended with " + std::to_string(code));

  if (s.only_stages.empty()) slot_stages(s, ws, out);

  for (std::size_t i = 0; i < problems.size(); ++i) {
    const std::string p = i < kProblemsShown ? problems[i] : std::to_string(problems.size() - i) + " more problems";
    out << "problem " << p << "\n";
    std::cerr << "PROBLEM: " << p << "\n";
    if (i >= kProblemsShown) break;
  }
  return problems.empty();
}

// "10,1000,4000" as counts.
std::vector<unsigned> counts(const std::string& text) {
  std::vector<unsigned> out;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ',');)
    if (!part.empty()) out.push_back(static_cast<unsigned>(std::stoul(part)));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const std::string value = argv[i + 1];
    if (flag == "--ventarw")
      s.ventarw = value;
    else if (flag == "--examples")
      s.examples = value;
    else if (flag == "--out")
      s.out = value;
    else if (flag == "--seconds")
      s.seconds = std::stod(value);
    else if (flag == "--count")
      s.count = static_cast<unsigned>(std::stoul(value));
    else if (flag == "--static-count")
      s.static_count = static_cast<unsigned>(std::stoul(value));
    else if (flag == "--slots")
      s.slots = static_cast<unsigned>(std::stoul(value));
    else if (flag == "--slot-seconds")
      s.slot_seconds = std::stod(value);
    else if (flag == "--slot-marks")
      s.slot_marks = counts(value);
    else if (flag == "--quiet-module")
      s.quiet_module = value;
    else if (flag == "--quiet-slots")
      s.quiet_slots = static_cast<unsigned>(std::stoul(value));
    else if (flag == "--list-record-bytes")
      s.list_record_bytes = std::stod(value);
    else if (flag == "--only-slots")
      s.only_slots = value != "0";
    else if (flag == "--only-stages")
      s.only_stages = counts(value);
    else {
      std::cerr << "bench_host: unknown option " << flag << "\n";
      return 2;
    }
  }
  if (s.ventarw.empty() || s.examples.empty() || s.out.empty()) {
    std::cerr << "bench_host: --ventarw, --examples and --out are needed\n";
    return 2;
  }
  try {
    std::ofstream out(s.out);
    return run(s, out) ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "bench_host: " << e.what() << "\n";
    return 1;
  }
}
