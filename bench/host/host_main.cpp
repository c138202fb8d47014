// bench_host: `ventarw serve --open` under load on loopback. At 1, 16, 64 and
// 256 callers at a time it runs the same server's static page, then whole
// registration questionnaires, each stage bounded in count and time; every
// answer set must be in the answers file once. Then the server's resident
// memory with slots open. Writes whitespace-separated lines for bench_report.
//
//   bench_host --ventarw PATH --examples DIR --out FILE [--seconds S] [--count N]
//              [--static-count N] [--slots N] [--slot-seconds S]
#include "slots.h"
#include "visits.h"
#include "workspace.h"

#include "emulator/web/tools/serve_process.h"
#include "emulator/web/tools/web_caller.h"

#include <fstream>
#include <iostream>
#include <map>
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

struct Settings {
  fs::path ventarw;
  fs::path examples;
  fs::path out;
  double seconds = 10;
  unsigned count = 2000;
  unsigned static_count = 20000;
  unsigned slots = 10000;
  double slot_seconds = 60;
};

ServeProcess start(const Settings& s, const Workspace& ws, const char* log) {
  return ventarw::web::load::start_serve(s.ventarw,
                                         {"--open", "--max-sessions", std::to_string(s.slots + 16), "--db",
                                          ws.database().string(), "--drive", "C=" + ws.drive().string(), "--now",
                                          "2026-12-22T14:05:00", kArgline},
                                         ws.root() / log);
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
    if (times != 1) problems.push_back("questionnaire " + std::to_string(n) + " written " + std::to_string(times) + " times");
    if (it != sets.end()) sets.erase(it);
  }
  for (const auto& [mark, times] : sets)
    problems.push_back(std::to_string(times) + " answer sets of questionnaires not completed (" + mark + ")");
  return problems;
}

bool run(const Settings& s, std::ostream& out) {
  Workspace ws(s.examples);
  std::vector<std::string> problems;
  const ServeProcess server = start(s, ws, "load.log");
  const std::size_t dialog_bytes = dialog_page_bytes(server.port);
  const StaticPage page = closest_static_page(server.port, dialog_bytes);
  out << "page dialog /dialog " << dialog_bytes << "\npage static " << page.path << " " << page.bytes << "\n";
  out << "bounds " << s.count << " " << s.static_count << " " << s.seconds << "\n";

  std::vector<unsigned> written;
  unsigned next = 0;
  for (const Stage& stage : kStages) {
    const unsigned c = stage.concurrency;
    const StageResult st = run_stage(
        [&](unsigned) { return static_page(server.port, page.path, page.bytes, stage.keep_alive); }, 0, c,
        s.static_count, s.seconds);
    const StageResult q = run_stage([&](unsigned n) { return questionnaire(server.port, n, stage.keep_alive); },
                                    next, c, s.count, s.seconds);
    next += s.count;
    written.insert(written.end(), q.done.begin(), q.done.end());
    const std::vector<std::string> lost = answer_problems(ws, written);
    problems.insert(problems.end(), lost.begin(), lost.end());
    const char* connections = stage.keep_alive ? "kept" : "fresh";
    for (const auto& [what, r] : {std::pair{"questionnaire", &q}, std::pair{"static", &st}})
      out << "load " << what << " " << connections << " " << c << " " << r->done.size() << " " << r->failed << " "
          << r->wall << " " << ms(percentile(r->whole, 0.5)) << " " << ms(percentile(r->whole, 0.99)) << " "
          << ms(percentile(r->part, 0.5)) << " " << ms(percentile(r->part, 0.99)) << "\n";
    out << "records " << connections << " " << c << " " << written.size() << " " << ws.answer_count() << " "
        << (lost.empty() ? "all" : "missing") << "\n";
    std::cerr << "host load, " << c << " at a time (" << connections << " connections): " << q.done.size()
              << " questionnaires in " << q.wall << " s, " << st.done.size() << " static visits in " << st.wall
              << " s; answers file holds " << ws.answer_count() << " of " << written.size() << "\n";
    if (q.failed + st.failed > 0) problems.push_back(std::to_string(q.failed) + " questionnaires and " +
                                                     std::to_string(st.failed) + " static visits failed at " +
                                                     std::to_string(c) + " at a time");
  }
  if (const int code = ventarw::web::load::stop_serve(server); code != 0)
    problems.push_back("ventarw serve ended with " + std::to_string(code));

  const ServeProcess idle = start(s, ws, "slots.log");
  const SlotMemory m = measure_slots(idle, s.slots, s.slot_seconds, kSlotCallers);
  ventarw::web::load::stop_serve(idle);
  out << "memory idle 0 " << m.idle.rss_kib << " " << m.idle.hwm_kib << "\n"
      << "memory one 1 " << m.one.rss_kib << " " << m.one.hwm_kib << "\n"
      << "memory many " << m.opened << " " << m.many.rss_kib << " " << m.many.hwm_kib << "\n"
      << "slots " << m.wanted << " " << m.opened << " " << m.refused_status << " " << m.seconds << " " << s.slot_seconds
      << "\n";
  std::cerr << "host memory: " << m.opened << " slots open in " << m.seconds << " s"
            << (m.refused_status != 0 ? ", then refused with " + std::to_string(m.refused_status) : "") << "\n";

  for (std::size_t i = 0; i < problems.size(); ++i) {
    const std::string p = i < kProblemsShown ? problems[i] : std::to_string(problems.size() - i) + " more problems";
    out << "problem " << p << "\n";
    std::cerr << "PROBLEM: " << p << "\n";
    if (i >= kProblemsShown) break;
  }
  return problems.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const std::string value = argv[i + 1];
    if (flag == "--ventarw") s.ventarw = value;
    else if (flag == "--examples") s.examples = value;
    else if (flag == "--out") s.out = value;
    else if (flag == "--seconds") s.seconds = std::stod(value);
    else if (flag == "--count") s.count = static_cast<unsigned>(std::stoul(value));
    else if (flag == "--static-count") s.static_count = static_cast<unsigned>(std::stoul(value));
    else if (flag == "--slots") s.slots = static_cast<unsigned>(std::stoul(value));
    else if (flag == "--slot-seconds") s.slot_seconds = std::stod(value);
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
