// A questionnaire's time in static visits compares rates of the same server in
// the same run: static visits per second over whole questionnaires per
// second, a static visit being as many requests on as many connections as a
// questionnaire makes, for a page about the dialog page's size.
#include "host_page.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// The concurrencies that can get a row, tried once for fresh and once for kept connections. A
// stage run at another concurrency would not show in the table.
constexpr unsigned kConcurrency[] = {1, 16, 64, 256};
// Turns static visits per second into the requests per second of the table: 300 visits/s are shown
// as 1200.
constexpr double kRequestsPerVisit = 4;  // open, dialog page, OK, sign-out

std::string number(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// Three significant digits or so.
std::string figure(double v) {
  // The size is judged without the sign, so a negative value gets as many decimals as its positive
  // twin.
  const double a = v < 0 ? -v : v;
  // Decimals fall as the value grows: 0.1234 gives "0.123", 1.234 gives "1.23", 12.34 gives "12.3"
  // and 123.4 gives "123".
  return number(v, a >= 100 ? 0 : a >= 10 ? 1 : a >= 1 ? 2 : 3);
}

// Takes a value in KiB and writes it in MiB, so 2048 gives "2.0 MiB". Callers holding bytes divide
// by 1024 first.
std::string kib(double v) { return number(v / 1024, 1) + " MiB"; }

// Returns 0 for a stage without wall time; stage_row then writes a dash instead of dividing by it.
double rate(const HostStage& s) { return s.wall > 0 ? s.done / s.wall : 0; }

// Returns the first record of that state, or null when the run has none. The pointer is into r,
// which must outlive it.
const HostMemory* memory(const Results& r, const char* state) {
  for (const HostMemory& m : r.host.memory)
    if (m.state == state) return &m;
  return nullptr;
}

std::string machine(const Results& r) {
  std::string cpu = r.machine_value("CPU");
  const std::string cores = r.machine_value("cores");
  // Keeps what stands before " online" in the cores value. Where the word is missing, find returns
  // npos and substr keeps the whole text.
  return cpu + ", " + cores.substr(0, cores.find(" online")) + " cores";
}

// "written found all" as "written / found".
std::string written_found(const std::string& record) {
  unsigned written = 0, found = 0;
  // Both leading numbers must parse, or the cell is a dash. What follows them in the record is
  // ignored.
  if (std::sscanf(record.c_str(), "%u %u", &written, &found) != 2) return "–";
  return std::to_string(written) + " / " + std::to_string(found);
}

// The host thread's processor time per questionnaire, and the share of the
// stage's wall time it was busy.
std::string host_thread(const HostResults& h, const HostStage& q) {
  // The key is the connection kind, a space and the concurrency, such as "fresh 64". It has to be
  // spelled just as the loader stores it, or the cell falls back to a dash.
  const auto it = h.host_cpu.find(q.connections + " " + std::to_string(q.concurrency));
  if (it == h.host_cpu.end() || q.done <= 0 || q.wall <= 0) return "–";
  // Processor time and wall time are both in seconds. For 0.5 s over 1000 questionnaires in a
  // stage of 2 s, that is 0.5 ms each and 25% busy, written "0.500 (25%)".
  return figure(it->second / q.done * 1000) + " (" + number(it->second / q.wall * 100, 0) + "%)";
}

// Writes nothing unless both the questionnaire and the static stage ran with these connections and
// this concurrency, since the row compares them. That lets the caller try every combination
// without knowing which ones were measured.
void stage_row(std::ostream& out, const Results& r, const std::string& connections, unsigned c) {
  const HostStage* q = r.host.stage("questionnaire", connections, c);
  const HostStage* s = r.host.stage("static", connections, c);
  if (q == nullptr || s == nullptr) return;
  const auto rec = r.host.records.find(connections + " " + std::to_string(c));
  // The cells follow the order of the header in host_section, so a column added or moved there
  // must be changed here too. A questionnaire rate of zero gives a dash in the static visits
  // column, and a stage without a record of its answers gives one in the last.
  out << "| " << machine(r) << " | " << r.machine_value("date") << " | " << c
      << (connections == "kept" ? " (kept alive)" : "") << " | " << figure(rate(*q)) << " | " << figure(q->p50_ms)
      << " | " << figure(q->p99_ms) << " | " << figure(q->part_p50_ms) << " / " << figure(q->part_p99_ms) << " | "
      << figure(rate(*s) * kRequestsPerVisit) << " | " << figure(s->p50_ms) << " / " << figure(s->p99_ms) << " | "
      << (rate(*q) > 0 ? figure(rate(*s) / rate(*q)) : "–") << " | " << host_thread(r.host, *q) << " | "
      << number(q->failed, 0) << " / " << number(s->failed, 0) << " | "
      << (rec == r.host.records.end() ? "–" : written_found(rec->second)) << " |\n";
}

std::string optional_figure(const std::optional<double>& v, int decimals) {
  return v ? number(*v, decimals) : "not measured";
}

// The lists reckoned apart from the host's own, the 10,000 slots of the
// quiet module, and a session's opening and closing as the slots pile up.
void slot_section(std::ostream& out, const HostResults& h) {
  if (!h.lists.empty()) {
    // The two counts add up to N for every slot as long as the cap of 579 is not reached. With N =
    // 3, slot 0 holds 1 + 2 records, slot 1 holds 2 + 1 and slot 2 holds 3 + 0.
    out << "With N slots open the lists' bytes are reckoned, not measured: slot k (from 0, in opening order)\n"
           "holds the roll call of the k + 1 callers present when it started (at most 579, what one broadcast\n"
           "holds) and an enter for each of the N − 1 − k after it; a list of that many records takes what the\n"
           "module's list reserves for it (its node blocks and its index, "
        << optional_figure(h.figure("list_record_bytes"), 0)
        << " bytes per record at the largest N).\nThe host's own = the server's growth over idle − the lists.\n\n"
           "| slots | server's growth | the lists (reckoned) | the host's own | the host's own per slot |\n"
           "|---:|---:|---:|---:|---:|\n";
    for (const std::vector<double>& row : h.lists) {
      // A row holds the slot count, the lists' bytes and the server's growth in bytes, in that
      // order. The count is a divisor below, so a row with none is skipped along with short ones.
      if (row.size() < 3 || row[0] <= 0) continue;
      // The measured growth less the reckoned lists. Errors in either end up in this difference.
      const double own = row[2] - row[1];
      // Bytes become KiB here and MiB inside kib. For 1000 slots, 1048576 bytes of lists and a
      // growth of 7340032, the row shows 7.0 MiB, 1.0 MiB, 6.0 MiB and 6.1 KiB per slot.
      out << "| " << number(row[0], 0) << " | " << kib(row[2] / 1024) << " | " << kib(row[1] / 1024) << " | "
          << kib(own / 1024) << " | " << number(own / row[0] / 1024, 1) << " KiB |\n";
    }
    out << "\n";
  }
  // The condition tests whether the figure is present, not its value, so a time of 0 is still
  // written. The second entry of slots is the number of sessions that were open, the same N that
  // host_section names.
  if (const auto all = h.figure("close_all_seconds"); all && !h.slots.empty() && h.slots.size() > 1)
    out << "Stopping the server with " << number(h.slots[1], 0) << " sessions open (each session ends: its dialog "
        << "cancelled, its slot closed, every other slot told) took " << figure(*all) << " s.\n\n";
  out << "A module built for the benchmark only (`bench/host/quiet_module`) shows a small dialog and keeps no\n"
         "list of callers: with it, 10,000 slots open measure the host alone. "
      << "\nGrowth over idle with 10,000 slots: " << optional_figure(h.figure("slots_10000_host_mib"), 1)
      << " MiB (goal: within 64 MiB).\n\n";
  // Leaves the function, so a part added below this line would also vanish when there are no
  // opening and closing times.
  if (h.open_close.empty()) return;
  out << "Opening and closing one session with N open: at each N the opening pauses for "
      << optional_figure(h.figure("openclose_sessions"), 0)
      << " sessions opened\n"
         "(the first visit: the slot opened, the module run to its dialog, every other slot told) and closed\n"
         "(sign-out: the dialog cancelled, the slot closed, every other slot told), one at a time; medians.\n\n"
         "| module | slots open | open ms | close ms | open + close ms |\n|---|---:|---:|---:|---:|\n";
  // The values are the slots open, the opening time and the closing time. The last column adds the
  // two medians; it is not a median of the sums.
  for (const auto& [run, v] : h.open_close) {
    if (v.size() < 3) continue;
    // Only the name "quiet" is singled out; a run of any other name is labelled as the
    // registration module.
    out << "| " << (run == "quiet" ? "quiet (no lists)" : "brenvik (registration)") << " | " << number(v[0], 0) << " | "
        << figure(v[1]) << " | " << figure(v[2]) << " | " << figure(v[1] + v[2]) << " |\n";
  }
  out << "\n";
}

}  // namespace

// Writes rows for a table that the caller has begun: four cells each, with no heading of its own.
// The later rows depend on figures that a run may lack.
void host_memory_rows(std::ostream& out, const Results& r) {
  const HostMemory* idle = memory(r, "idle");
  const HostMemory* one = memory(r, "one");
  const HostMemory* many = memory(r, "many");
  // All three states are needed, because both rows subtract the idle server, and the slot count is
  // a divisor. Otherwise one row says that nothing was measured, so the table keeps its place for
  // it.
  if (idle == nullptr || one == nullptr || many == nullptr || many->slots == 0) {
    out << "| one idle slot in the host | – | not measured | |\n";
    return;
  }
  // The difference is in KiB and the cell in bytes: a growth of 8 KiB is written as 8192.
  out << "| one idle slot in the host (resident, VmRSS) | – | " << number((one->rss_kib - idle->rss_kib) * 1024, 0)
      << " | |\n";
  // Spreads the growth over all open slots, so memory taken once for the whole server weighs less
  // here than in the row for one slot.
  out << "| the host with " << number(many->slots, 0) << " slots open, per slot (resident) | – | "
      << number((many->rss_kib - idle->rss_kib) * 1024 / many->slots, 0) << " | |\n";
  const auto at = r.host.figure("slots_measured_at");
  const auto own = r.host.figure("slots_host_per_slot_kib");
  const auto lists = r.host.figure("slots_lists_per_slot_kib");
  // Both rows are written or neither: the first two figures label and fill one row, and the same
  // slot count labels the other.
  if (at && own && lists) {
    out << "| the host's own per slot at " << number(*at, 0) << " slots, the lists of callers taken off | – | "
        << number(*own * 1024, 0) << " | |\n";
    out << "| the modules' lists of callers per slot at " << number(*at, 0) << " slots | – | "
        << number(*lists * 1024, 0) << " | |\n";
  }
}

void host_section(std::ostream& out, const Results& r) {
  const HostResults& h = r.host;
  out << "## The host under load\n\n";
  // Without stages the section ends here, heading included, and any memory or slot figures in the
  // file stay unwritten.
  if (h.stages.empty()) {
    out << "Not measured in this run.\n";
    return;
  }
  // Looks a page up by its role and writes its path and size in bytes, or a dash when the run did
  // not record it.
  const auto page = [&](const char* which) {
    const auto it = h.pages.find(which);
    return it == h.pages.end() ? std::string("–")
                               : "`" + it->second.first + "` (" + number(it->second.second, 0) + " bytes)";
  };
  // The bounds are, in order, the questionnaires, the static visits and the seconds that stop a
  // stage. Each one missing is written as "?" without touching the others.
  out << "`bench_host` against `ventarw serve --open` on loopback, over a copy of the registration example\n"
         "with a throw-away database; the callers are threads of the load program on the same machine. A\n"
         "questionnaire is the load client's request flow: the first visit opens the session and its slot,\n"
         "GET "
      << page("dialog") << ", POST the filled-in form with OK (`PLUGDIALOG`, the answers written), sign out.\n"
      << "Beside it, at each concurrency, the same server sends its static page closest in size, " << page("static")
      << ", four times per visit (as many requests as a questionnaire). Each stage stops after "
      << (h.bounds.size() > 0 ? number(h.bounds[0], 0) : "?") << " questionnaires or "
      << (h.bounds.size() > 1 ? number(h.bounds[1], 0) : "?") << " static visits or "
      << (h.bounds.size() > 2 ? number(h.bounds[2], 0) : "?")
      << " s, whichever comes first (visits under way finish).\n"
         "After every stage the answers file is read back: each completed questionnaire's answer set must be\n"
         "there exactly once, and nothing else (\"written / found\").\n\n"
         "Connections: the first rows open one connection per request; the last keeps its connections\n"
         "alive, as a browser does. Server and load program send without the small-packet delay, which\n"
         "otherwise holds every request after the first on a kept connection for the peer's delayed ACK\n"
         "(about 40 ms). The server listens with the system's longest queue, so that callers connecting\n"
         "together wait to be accepted instead of being dropped and retried by the kernel after 1 s and 3 s.\n\n"
         "Host thread: the processor time of the server's one host thread over the stage (user and system,\n"
         "in the kernel's clock ticks), per questionnaire, and the share of the stage's wall time it was busy.\n"
         "Every entry-point call of every caller runs on it one at a time, so one process completes at most\n"
         "1 / that time questionnaires per second, however many processors serve the static page\n"
         "([scaling.md](scaling.md#what-bounds-one-process)).\n\n";
  // Thirteen columns, filled by stage_row in this order. The line of dashes needs as many cells as
  // the header, or Markdown does not read it as a table.
  out << "| machine | date | callers at a time | questionnaires/s | p50 ms | p99 ms | OK post p50 / p99 ms | static "
         "req/s | static visit p50 / p99 ms | a questionnaire's time in static visits | host thread ms per "
         "questionnaire (busy) | failed (questionnaire / static) | answer sets written / found |\n"
         "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|\n";
  // Fresh rows come before kept ones, which the text above relies on when it speaks of the first
  // rows and the last.
  for (const unsigned c : kConcurrency) stage_row(out, r, "fresh", c);
  for (const unsigned c : kConcurrency) stage_row(out, r, "kept", c);
  out << "\n";

  const HostMemory* idle = memory(r, "idle");
  const HostMemory* one = memory(r, "one");
  const HostMemory* many = memory(r, "many");
  if (idle != nullptr && one != nullptr && many != nullptr && many->slots > 0) {
    out << "Resident memory of the server (`/proc/PID/status`): idle, with one session whose dialog page was\n"
           "shown, and with N such sessions that went no further. Per slot = (with N − idle) / N.";
    // Explains an N below what was asked for. The entries used are the sessions asked for, those
    // opened, the refusing status or 0, and, in the fifth place, the time limit in seconds. With
    // 10000 asked, 8000 opened and a status of 503, the text says that session 8001 was refused
    // with 503; a status of 0 blames the time limit instead.
    if (h.slots.size() >= 5 && h.slots[1] < h.slots[0])
      out << " " << number(h.slots[0], 0) << " were asked for; "
          << (h.slots[2] != 0 ? "the server refused session " + number(h.slots[1] + 1, 0) + " with " +
                                    number(h.slots[2], 0) + " (its session limit)"
                              : "the time limit of " + number(h.slots[4], 0) + " s stopped the opening")
          << ", so N = " << number(h.slots[1], 0) << ".";
    // Starts with an empty line to end the paragraph, whether or not the sentence on the refused
    // sessions was added. The per-slot cells subtract the idle VmRSS and stay in KiB, while the
    // other sizes go through kib to MiB.
    out << "\n\n| state | slots | VmRSS | VmHWM | per slot |\n|---|---:|---:|---:|---:|\n"
        << "| idle | 0 | " << kib(idle->rss_kib) << " | " << kib(idle->hwm_kib) << " | |\n"
        << "| one slot | 1 | " << kib(one->rss_kib) << " | " << kib(one->hwm_kib) << " | "
        << number((one->rss_kib - idle->rss_kib), 0) << " KiB |\n"
        << "| N slots | " << number(many->slots, 0) << " | " << kib(many->rss_kib) << " | " << kib(many->hwm_kib)
        << " | " << number((many->rss_kib - idle->rss_kib) / many->slots, 1) << " KiB |\n\n"
        << "A slot's memory grows with the number of callers: each slot's module object keeps the list of\n"
           "every caller present (a 113-byte record each, from the host's broadcasts), so N slots hold about\n"
           "N x N records. Those bytes are the module's, reckoned apart below; the host's own is the rest.\n\n";
  }
  // Outside the block above, so the slot figures are written even when a memory state is missing.
  slot_section(out, h);
  if (!h.problems.empty()) {
    out << "Problems the load program found:\n\n";
    // Nothing is put between the dash and the text, so a problem's text has to begin with a space
    // to be read as a list item.
    for (const std::string& p : h.problems) out << "-" << p << "\n";
    out << "\n";
  }
}
