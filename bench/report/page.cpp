// Figures are medians over the rounds of one run; a ratio is taken round by
// round (engine and floor of the same round ran side by side) and shown as
// its median with the lowest and highest round. The main ratio of every
// engine table is to the plain C floor; the floor with our own reader stands
// beside it to show what the reader costs.
#include "page.h"

#include "figures.h"
#include "goals.h"
#include "host_page.h"
#include "keys_page.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Turns one run's results into the benchmarks page, written as Markdown to a stream. write_page
// fixes the order of the sections; each table function builds case names out of a part, an engine
// or floor name and a workload, looks them up in the results and writes one row per case. The
// small cell helpers above the tables turn a lookup into text and print a dash where nothing was
// measured, so a partial run still gives a whole page. The constant tables here decide which cases
// are looked up and in which order their rows stand.
constexpr const char* kSizes[] = {"100", "10000", "100000"};
// Shape and size join into a workload name such as "mix/10000". The spelling has to match the
// names in the run's files, or the lookup finds nothing and the row shows dashes.
constexpr const char* kShapes[] = {"mix", "nolists"};
// The texts in write_page say "1,000 lines" for these scripts in their own words, so a change here
// needs a change there too.
constexpr const char* kKindSize = "1000";

// Columns: part, its engine's name on the page, the plain C floor it is held
// to, that floor's name on the page, the floor with our reader and (answer
// writer) writer beside it, goal (engine/floor at most).
struct PartRow {
  // Serves both as the first piece of a case name and as the key part_row searches for.
  const char* part;
  const char* engine;
  const char* floor;
  const char* floor_name;
  const char* reader_floor;
  // The limit itself still counts as met: goal_cell compares with <=.
  double goal;
};
// clang-format off
constexpr PartRow kParts[] = {
  {"process", "Process (dialog builder)", "cfloor",    "C floor",                   "floor",    1.5},
  {"dialog",  "Dialog (answer writer)",   "cfloor_el", "C floor with EL's flushes", "floor_el", 1.5},
};
// clang-format on

const PartRow& part_row(const std::string& part) {
  // The name has to be one of kParts, as the search result is dereferenced at once. The callers
  // pass "process" or "dialog", both of which have a row.
  return *std::find_if(std::begin(kParts), std::end(kParts), [&](const PartRow& p) { return p.part == part; });
}

// Columns: command code, whether the dialog script has it, whether the result script has it.
constexpr struct {
  const char* code;
  bool dialog;
  bool result;
} kCodes[] = {
    // clang-format off
    {"DS", true, false}, {"BS", true, false}, {"EB", true, true},  {"LT", true, true},  {"CT", true, false},
    {"RT", true, false}, {"SB", true, false}, {"CB", true, true},  {"LB", true, true},  {"LM", true, true},
    {"CL", true, true},  {"GS", true, false}, {"GE", true, false}, {"RB", true, true},  {"UI", true, true},
    {"SI", true, true},  {"EL", false, true}, {"FF", false, true}, {"SC", false, true}, {"TB", false, true},
    {"DQ", false, true}, {"AV", false, true}, {"SV", false, true}, {"CN", false, true},
    // clang-format on
};

// Highest minus lowest round as a share of the median: rounds of 90, 100 and 120 ns give (120 -
// 90) / 100 = 30 percent. It needs at least one round, which Results::timing ensures by returning
// null for a case without any. A median of zero gives 0 instead of a division by zero.
double spread_percent(const Timing& t) {
  const auto [lo, hi] = std::minmax_element(t.ns.begin(), t.ns.end());
  const double m = median(t.ns);
  return m > 0 ? (*hi - *lo) / m * 100 : 0;
}

// The timings are for a whole call, so the median is divided by the lines of that call: 2,000,000
// ns over 10,000 lines is 200 ns per line. The spread needs no such division, being relative
// already.
std::string per_line(const Timing* t) {
  if (t == nullptr || t->lines == 0) return "–";
  return short_number(median(t->ns) / t->lines) + " ± " + fixed(spread_percent(*t), 0) + "%";
}

// One byte per nanosecond is 1,000 MB/s, hence the factor: 500,000 bytes in 1,000,000 ns is 0.5 *
// 1e3 = 500 MB/s. A case without a bytes_read counter has 0 there and gets a dash.
std::string mb_per_s(const Timing* t) {
  if (t == nullptr || t->bytes_read == 0) return "–";
  return short_number(t->bytes_read / median(t->ns) * 1e3);
}

// Takes full case names, unlike the wall ratios, which work on Timing pointers: instruction counts
// are kept in a map of their own under the same names.
std::string instruction_ratio(const Results& res, const std::string& engine, const std::string& floor) {
  const std::optional<double> ratio = instruction_ratio_of(res, engine, floor);
  return ratio ? fixed(*ratio, 2) : "–";
}

// The line count is passed in because it comes from the timing, not from callgrind's file. A
// caller without a timing passes 0 and gets the dash.
std::string instructions_per_line(const Results& res, const std::string& name, double lines) {
  const auto e = res.instructions_of(name);
  if (!e || lines == 0) return "–";
  return grouped(*e / lines);
}

std::string goal_cell(const Ratio& wall, double goal) {
  return !wall.known ? "–" : wall.median <= goal ? "yes" : "**no**";
}

void machine_table(std::ostream& out, const Results& r) {
  out << "| machine | |\n|---|---|\n";
  for (const auto& [key, value] : r.machine) out << "| " << key << " | " << value << " |\n";
  out << "\n";
}

// Header, separator line and rows must have the same number of columns: ten for process, twelve
// for dialog. The two extra ones hang on the same flag in all three places, so a new column has to
// be added to each of them.
void part_table(std::ostream& out, const Results& r, const PartRow& p) {
  // The part is a plain char pointer; making a std::string of it compares the text and not the
  // address.
  const bool dialog = std::string(p.part) == "dialog";
  out << "### " << p.engine << ", goal: at most " << fixed(p.goal, 1) << " times the " << p.floor_name << "\n\n";
  out << "| script | lines | engine ns/line | " << p.floor_name
      << " ns/line | engine MB/s | wall ratio (rounds) | instructions/line | instruction ratio |"
      << (dialog ? " wall ratio to the C floor without flushes | write() calls per call |" : "")
      << " wall ratio to the floor with our reader | goal met |\n";
  out << "|---|---:|---:|---:|---:|---:|---:|---:|" << (dialog ? "---:|---:|" : "") << "---:|---|\n";
  for (const char* shape : kShapes) {
    for (const char* size : kSizes) {
      const std::string workload = std::string(shape) + "/" + size;
      // Both names share the workload, so engine and floor are compared over the same script.
      const std::string e = case_name(p.part, "engine", workload), f = case_name(p.part, p.floor, workload);
      // Either pointer may be null when the case is not in the results. The cell helpers take
      // that, but direct reads such as te->lines need their own test.
      const Timing* te = r.timing(e);
      const Timing* tf = r.timing(f);
      // Kept in a variable since it is used twice, for the ratio cell and for the goal at the
      // row's end.
      const Ratio wall = wall_ratio(te, tf);
      out << "| " << (std::string(shape) == "mix" ? "every command" : "without list commands") << " | "
          << grouped(std::stod(size)) << " | " << per_line(te) << " | " << per_line(tf) << " | " << mb_per_s(te)
          << " | " << ratio_cell(wall) << " | " << instructions_per_line(r, e, te ? te->lines : 0) << " | "
          << instruction_ratio(r, e, f) << " |";
      // For this part p.floor is the floor with EL's flushes, so the one without them is named
      // outright here.
      if (dialog)
        out << " " << ratio_cell(wall_ratio(te, r.timing(case_name(p.part, "cfloor", workload)))) << " | "
            << (te && te->answer_writes > 0 ? grouped(te->answer_writes) : "–") << " |";
      // The ratio to the floor with our reader is shown for information; the goal beside it is
      // judged on the ratio to p.floor.
      out << " " << ratio_cell(wall_ratio(te, r.timing(case_name(p.part, p.reader_floor, workload)))) << " | "
          << goal_cell(wall, p.goal) << " |\n";
    }
  }
  out << "\n";
}

// One part's cells of a command's row: ns/line, the ratios to the C floor,
// (answer writer) to the C floor without flushes, to the floor with our reader.
void kind_cells(std::ostream& out, const Results& r, const PartRow& p, const std::string& workload) {
  // The caller has already opened the row, so the cells start without a bar and each ends with
  // one. This writes four cells for process and five for dialog, the numbers kind_table leaves
  // blank when a command is not in a script.
  const std::string e = case_name(p.part, "engine", workload), f = case_name(p.part, p.floor, workload);
  const Timing* te = r.timing(e);
  out << " " << per_line(te) << " | " << ratio_cell(wall_ratio(te, r.timing(f))) << " | " << instruction_ratio(r, e, f)
      << " |";
  if (std::string(p.part) == "dialog")
    out << " " << ratio_cell(wall_ratio(te, r.timing(case_name(p.part, "cfloor", workload)))) << " |";
  out << " " << ratio_cell(wall_ratio(te, r.timing(case_name(p.part, p.reader_floor, workload)))) << " |";
}

// One column for the code, four for Process and five for Dialog. Rows follow the order of kCodes.
void kind_table(std::ostream& out, const Results& r) {
  out << "| code | Process ns/line | wall ratio | instruction ratio | wall ratio to the floor with our reader |"
         " Dialog ns/line | wall ratio | instruction ratio | wall ratio to the C floor without flushes |"
         " wall ratio to the floor with our reader |\n";
  out << "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
  for (const auto& row : kCodes) {
    // Gives for instance "kind/LB/1000", which serves both parts; kind_cells puts the part in
    // front.
    const std::string w = std::string("kind/") + row.code + "/" + kKindSize;
    out << "| " << row.code << " |";
    // Blank cells mean that the dialog script has no such command, while a dash from kind_cells
    // means that it has no figure. DS fills only the Process side, EL only the Dialog side, LB
    // both.
    if (row.dialog)
      kind_cells(out, r, part_row("process"), w);
    else
      out << " | | | |";
    if (row.result)
      kind_cells(out, r, part_row("dialog"), w);
    else
      out << " | | | | |";
    out << "\n";
  }
  out << "\n";
}

// What one list command costs, per command and per list line.
void list_table(std::ostream& out, const Results& r) {
  out << "| script | command | engine µs per command | C floor µs per command | engine ns per list line |"
         " wall ratio | instruction ratio | wall ratio to the floor with our reader |\n"
         "|---|---|---:|---:|---:|---:|---:|---:|\n";
  // Only the pairs of part and command that read a list file: CL stands under process alone.
  constexpr struct {
    const char* part;
    const char* code;
  } kLists[] = {{"dialog", "LB"}, {"dialog", "LM"}, {"process", "LB"}, {"process", "LM"}, {"process", "CL"}};
  for (const auto& row : kLists) {
    const PartRow& p = part_row(row.part);
    const std::string w = std::string("kind/") + row.code + "/" + kKindSize;
    const std::string e = case_name(row.part, "engine", w), f = case_name(row.part, p.floor, w);
    const Timing* te = r.timing(e);
    const Timing* tf = r.timing(f);
    // A row needs both timings and a case that did read lists; otherwise it is left out whole, not
    // filled with dashes. The test also makes the later reads through te and tf valid.
    if (te == nullptr || tf == nullptr || te->list_reads == 0) continue;
    // Each line of these scripts is one command, so time per line is time per command. At 250,000
    // ns the row shows 250 µs per command and, over 1,000 list lines, 250 ns per list line.
    const double per_command = median(te->ns) / te->lines;
    const double list_lines = te->bytes_read > 0 ? 1000.0 : 0;  // every list file has 1,000 lines
    // The labels look swapped but are right: the part "dialog" is the answer writer, which works
    // on the result script, and the part "process" works on the dialog script.
    out << "| " << (std::string(row.part) == "dialog" ? "result" : "dialog") << " | " << row.code << " | "
        << short_number(per_command / 1e3) << " | " << short_number(median(tf->ns) / tf->lines / 1e3) << " | "
        << short_number(list_lines > 0 ? per_command / list_lines : 0) << " | " << ratio_cell(wall_ratio(te, tf))
        << " | " << instruction_ratio(r, e, f) << " | "
        << ratio_cell(wall_ratio(te, r.timing(case_name(row.part, p.reader_floor, w)))) << " |\n";
  }
  out << "\n";
}

// The outer loops run over part and workload, so rows come in the page's order whatever the order
// in the file. A pair without a measurement gives no row.
void heap_table(std::ostream& out, const Results& r) {
  out << "| call | script | peak heap, bytes | allocations |\n|---|---|---:|---:|\n";
  constexpr const char* kShown[] = {"mix/100",        "mix/10000",    "mix/100000",
                                    "nolists/100000", "kind/LB/1000", "kind/LM/1000"};
  for (const char* part : {"process", "dialog"})
    for (const char* shown : kShown)
      for (const HeapPeak& h : r.heap)
        if (h.part == part && h.workload == shown)
          out << "| " << (h.part == "process" ? "one Process" : "one Dialog") << " | " << h.workload << " | "
              << grouped(static_cast<double>(h.peak)) << " | " << grouped(static_cast<double>(h.allocations)) << " |\n";
  // Adds to the table begun above, so it must come before the blank line that ends the table.
  host_memory_rows(out, r);
  out << "\n";
}

// A door's start beside the C program's, started by turns in one run.
void door_section(std::ostream& out, const Results& r) {
  // Looks up with find because the results are const and operator[] would insert. A missing figure
  // becomes a dash, and the section is written even when the whole door file is absent.
  const auto at = [&](const char* key) {
    const auto it = r.door.find(key);
    return it == r.door.end() ? std::string("–") : short_number(it->second);
  };
  out << "## A door's start\n\n"
         "`ventarw door` over the registration example, from its start (`posix_spawn`) to the last byte of its\n"
         "first screen on a pipe, beside `bench/door/one_screen`, a plain C program that writes one 80 x 25\n"
         "screen of colours and cursor moves; the two started by turns, "
      << at("runs")
      << " times each, after one start that brings the\n"
         "files into the page cache.\n\n"
         "| | median | 90th percentile |\n|---|---|---|\n"
         "| `ventarw door` | "
      << at("door_ms") << " ms | " << at("door_p90_ms") << " ms |\n| the C program | " << at("floor_ms") << " ms | "
      << at("floor_p90_ms") << " ms |\n\n";
}

}  // namespace

// Text and tables alternate, and each table ends with a blank line so that the next heading starts
// cleanly. The texts repeat facts held in the constants, such as the three sizes and the
// 1,000-line scripts, and must be kept in step with them.
void write_page(std::ostream& out, const Results& r) {
  out << "# Benchmarks\n\n"
         "The questionnaire engine against a host whose functions do nothing, beside its floor: the file work it\n"
         "cannot do without, done by a plain C program. The C floor `read()`s the same files in 64 KiB blocks,\n"
         "finds line ends with `memchr`, drops carriage returns and cuts over-long lines as DOS text is read,\n"
         "splits each line into its fields in one pass where it lies, reads the list file of each list command\n"
         "through, and for the answer writer hands the engine's own answer bytes to `write()` from an 8 KiB\n"
         "buffer; \"with EL's flushes\" it also writes at each of EL's line ends, so that it makes as many\n"
         "`write()` calls as the engine (the run checks both counts before it measures, and that every floor\n"
         "read the same lines and bytes). A ratio engine/floor is what the engine's own code adds. Beside it,\n"
         "the floor with our reader does the same work through our own DOS text reader and writer: the ratio\n"
         "to it leaves out what the reader and writer cost. Written by `scripts/bench`; every figure comes from\n"
         "the one run described here.\n\n";
  machine_table(out, r);
  out << "## Goals\n\n"
         "The engine at 10,000 lines against the C floor (wall clock, median of the rounds; see below), the host\n"
         "under load and with slots open (see its section).\n\n";
  goals_table(out, r);
  out << "Wall clock: Google Benchmark, median of the rounds, ± the spread (highest − lowest) as a share of the\n"
         "median; a wall ratio is taken within each round and shown as median (lowest–highest). Instructions:\n"
         "callgrind's count of the second of two calls (the first takes what a first call takes once); they do\n"
         "not depend on the machine's load, but they do not see the time spent in the system, such as the\n"
         "`write()` of each of EL's line ends.\n\n";
  out << "## The engines at three sizes\n\n"
         "Every command: generated scripts with each command kind in the proportions of a real questionnaire\n"
         "(list commands over list files of 1,000 lines: three per 100 lines in the dialog script, one LB and\n"
         "one LM per 100 lines in the result script). Without list commands: the same scripts with those lines\n"
         "replaced by texts. MB/s: script and list bytes read per second. The answer writer is held to the C\n"
         "floor with EL's flushes, since each of EL's line ends is written to the file at once; the ratio to the\n"
         "C floor without them shows what those writes cost.\n\n";
  // Writes one table per row of kParts, each under a heading of its own that states the goal.
  for (const PartRow& p : kParts) part_table(out, r, p);
  out << "## One command at a time\n\n"
         "Scripts of 1,000 lines of one command each (a result script after its header line). Wall ratios to\n"
         "the C floor, for Dialog the one with EL's flushes.\n\n";
  kind_table(out, r);
  out << "## List commands\n\n"
         "A list command's cost grows with its list file, not with the script: each LB, LM and CL line of the\n"
         "dialog script reads its list file through, and each LB and LM line of the result script reads its\n"
         "list file and puts it into the list box's order. Scripts of 1,000 such lines over list files of\n"
         "1,000 lines:\n\n";
  list_table(out, r);
  out << "## Memory\n\n"
         "Peak heap above what was in use before the call (every malloc, operator new included), counted by\n"
         "the benchmark's own allocator hooks over a second call. The host's rows are resident memory of\n"
         "`ventarw serve` instead (see the host's section).\n\n";
  // The last text before this explains both kinds of row, as heap peaks and the host's resident
  // memory share one table.
  heap_table(out, r);
  host_section(out, r);
  keys_section(out, r);
  door_section(out, r);
}
