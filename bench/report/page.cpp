// Figures are medians over the rounds of one run; a ratio is taken round by
// round (engine and floor of the same round ran side by side) and shown as
// its median with the lowest and highest round.
#include "page.h"

#include "host_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr const char* kSizes[] = {"100", "10000", "100000"};
constexpr const char* kShapes[] = {"mix", "nolists"};
constexpr const char* kKindSize = "1000";

// Columns: part, its engine's name on the page, goal (engine/floor at most).
constexpr struct {
  const char* part;
  const char* engine;
  double goal;
} kParts[] = {{"process", "Process (dialog builder)", 1.5}, {"dialog", "Dialog (answer writer)", 2.0}};

// Columns: command code, whether the dialog script has it, whether the result script has it.
constexpr struct {
  const char* code;
  bool dialog;
  bool result;
} kCodes[] = {
    {"DS", true, false}, {"BS", true, false}, {"EB", true, true},  {"LT", true, true},  {"CT", true, false},
    {"RT", true, false}, {"SB", true, false}, {"CB", true, true},  {"LB", true, true},  {"LM", true, true},
    {"CL", true, true},  {"GS", true, false}, {"GE", true, false}, {"RB", true, true},  {"UI", true, true},
    {"SI", true, true},  {"EL", false, true}, {"FF", false, true}, {"SC", false, true}, {"TB", false, true},
    {"DQ", false, true}, {"AV", false, true}, {"SV", false, true}, {"CN", false, true},
};

std::string fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// Whole numbers with thousands separated by commas.
std::string grouped(double v) {
  const std::string digits = fixed(std::round(v), 0);
  const std::size_t sign = digits[0] == '-' ? 1 : 0;
  std::string text = digits.substr(0, sign);
  for (std::size_t i = sign; i < digits.size(); ++i) {
    if (i > sign && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

// Three significant digits or so, for times and ratios.
std::string short_number(double v) {
  if (v >= 1000) return grouped(v);
  if (v >= 100) return fixed(v, 0);
  if (v >= 10) return fixed(v, 1);
  return fixed(v, 2);
}

std::string case_name(const char* part, const char* side, const std::string& workload) {
  return std::string(part) + "/" + side + "/" + workload;
}

double spread_percent(const Timing& t) {
  const auto [lo, hi] = std::minmax_element(t.ns.begin(), t.ns.end());
  const double m = median(t.ns);
  return m > 0 ? (*hi - *lo) / m * 100 : 0;
}

std::string per_line(const Timing* t) {
  if (t == nullptr || t->lines == 0) return "–";
  return short_number(median(t->ns) / t->lines) + " ± " + fixed(spread_percent(*t), 0) + "%";
}

std::string mb_per_s(const Timing* t) {
  if (t == nullptr || t->bytes_read == 0) return "–";
  return short_number(t->bytes_read / median(t->ns) * 1e3);
}

struct Ratio {
  double median = 0, low = 0, high = 0;
  bool known = false;
};

Ratio wall_ratio(const Timing* engine, const Timing* floor) {
  Ratio r;
  if (engine == nullptr || floor == nullptr) return r;
  std::vector<double> rounds;
  for (std::size_t i = 0; i < std::min(engine->ns.size(), floor->ns.size()); ++i)
    if (engine->ns[i] > 0 && floor->ns[i] > 0) rounds.push_back(engine->ns[i] / floor->ns[i]);
  if (rounds.empty()) return r;
  r.median = median(rounds);
  r.low = *std::min_element(rounds.begin(), rounds.end());
  r.high = *std::max_element(rounds.begin(), rounds.end());
  r.known = true;
  return r;
}

std::string ratio_cell(const Ratio& r) {
  if (!r.known) return "–";
  return fixed(r.median, 2) + " (" + fixed(r.low, 2) + "–" + fixed(r.high, 2) + ")";
}

std::string instruction_ratio(const Results& res, const std::string& engine, const std::string& floor) {
  const auto e = res.instructions_of(engine);
  const auto f = res.instructions_of(floor);
  if (!e || !f || *f == 0) return "–";
  return fixed(*e / *f, 2);
}

std::string instructions_per_line(const Results& res, const std::string& name, double lines) {
  const auto e = res.instructions_of(name);
  if (!e || lines == 0) return "–";
  return grouped(*e / lines);
}

void machine_table(std::ostream& out, const Results& r) {
  out << "| machine | |\n|---|---|\n";
  for (const auto& [key, value] : r.machine) out << "| " << key << " | " << value << " |\n";
  out << "\n";
}

void part_table(std::ostream& out, const Results& r, const char* part, const char* engine_name, double goal) {
  const bool dialog = std::string(part) == "dialog";
  out << "### " << engine_name << ", goal: at most " << fixed(goal, 1) << " times its floor\n\n";
  out << "| script | lines | engine ns/line | floor ns/line | engine MB/s | wall ratio (rounds) | instructions/line |"
         " instruction ratio |"
      << (dialog ? " wall ratio to the floor with EL's flushes |" : "") << " goal met |\n";
  out << "|---|---:|---:|---:|---:|---:|---:|---:|" << (dialog ? "---:|" : "") << "---|\n";
  for (const char* shape : kShapes) {
    for (const char* size : kSizes) {
      const std::string workload = std::string(shape) + "/" + size;
      const std::string e = case_name(part, "engine", workload), f = case_name(part, "floor", workload);
      const Timing* te = r.timing(e);
      const Timing* tf = r.timing(f);
      const Ratio wall = wall_ratio(te, tf);
      out << "| " << (std::string(shape) == "mix" ? "every command" : "without list commands") << " | "
          << grouped(std::stod(size)) << " | " << per_line(te) << " | " << per_line(tf) << " | " << mb_per_s(te)
          << " | " << ratio_cell(wall) << " | " << instructions_per_line(r, e, te ? te->lines : 0) << " | "
          << instruction_ratio(r, e, f) << " |";
      if (dialog) out << " " << ratio_cell(wall_ratio(te, r.timing(case_name(part, "floor_el", workload)))) << " |";
      out << " " << (!wall.known ? "–" : wall.median <= goal ? "yes" : "**no**") << " |\n";
    }
  }
  out << "\n";
}

void kind_table(std::ostream& out, const Results& r) {
  out << "| code | Process ns/line | wall ratio | instruction ratio | Dialog ns/line | wall ratio | instruction ratio |"
         " wall ratio to the floor with EL's flushes |\n";
  out << "|---|---:|---:|---:|---:|---:|---:|---:|\n";
  for (const auto& row : kCodes) {
    const std::string w = std::string("kind/") + row.code + "/" + kKindSize;
    out << "| " << row.code << " |";
    if (row.dialog) {
      const std::string e = case_name("process", "engine", w), f = case_name("process", "floor", w);
      out << " " << per_line(r.timing(e)) << " | " << ratio_cell(wall_ratio(r.timing(e), r.timing(f))) << " | "
          << instruction_ratio(r, e, f) << " |";
    } else {
      out << " | | |";
    }
    if (row.result) {
      const std::string e = case_name("dialog", "engine", w), f = case_name("dialog", "floor", w);
      out << " " << per_line(r.timing(e)) << " | " << ratio_cell(wall_ratio(r.timing(e), r.timing(f))) << " | "
          << instruction_ratio(r, e, f) << " | "
          << ratio_cell(wall_ratio(r.timing(e), r.timing(case_name("dialog", "floor_el", w)))) << " |";
    } else {
      out << " | | | |";
    }
    out << "\n";
  }
  out << "\n";
}

// What one list command costs, per command and per list line.
void list_table(std::ostream& out, const Results& r) {
  out << "| script | command | engine µs per command | floor µs per command | engine ns per list line | wall ratio |"
         " instruction ratio |\n|---|---|---:|---:|---:|---:|---:|\n";
  constexpr struct {
    const char* part;
    const char* code;
  } kLists[] = {{"dialog", "LB"}, {"dialog", "LM"}, {"process", "LB"}, {"process", "LM"}, {"process", "CL"}};
  for (const auto& row : kLists) {
    const std::string w = std::string("kind/") + row.code + "/" + kKindSize;
    const std::string e = case_name(row.part, "engine", w), f = case_name(row.part, "floor", w);
    const Timing* te = r.timing(e);
    const Timing* tf = r.timing(f);
    if (te == nullptr || tf == nullptr || te->list_reads == 0) continue;
    const double per_command = median(te->ns) / te->lines;
    const double list_lines = te->bytes_read > 0 ? 1000.0 : 0;  // every list file has 1,000 lines
    out << "| " << (std::string(row.part) == "dialog" ? "result" : "dialog") << " | " << row.code << " | "
        << short_number(per_command / 1e3) << " | " << short_number(median(tf->ns) / tf->lines / 1e3) << " | "
        << short_number(list_lines > 0 ? per_command / list_lines : 0) << " | " << ratio_cell(wall_ratio(te, tf))
        << " | " << instruction_ratio(r, e, f) << " |\n";
  }
  out << "\n";
}

void heap_table(std::ostream& out, const Results& r) {
  out << "| call | script | peak heap, bytes | allocations |\n|---|---|---:|---:|\n";
  constexpr const char* kShown[] = {"mix/100", "mix/10000", "mix/100000", "nolists/100000", "kind/LB/1000",
                                    "kind/LM/1000"};
  for (const char* part : {"process", "dialog"})
    for (const char* shown : kShown)
      for (const HeapPeak& h : r.heap)
        if (h.part == part && h.workload == shown)
          out << "| " << (h.part == "process" ? "one Process" : "one Dialog") << " | " << h.workload << " | "
              << grouped(static_cast<double>(h.peak)) << " | " << grouped(static_cast<double>(h.allocations))
              << " |\n";
  host_memory_rows(out, r);
  out << "\n";
}

}  // namespace

void write_page(std::ostream& out, const Results& r) {
  out << "# Benchmarks\n\n"
         "The questionnaire engine against a host whose functions do nothing, beside its floor: the same files\n"
         "read with the same DOS text reader, each line split into its fields once, and for the answer writer\n"
         "the same number of answer bytes written with the same DOS text writer. A ratio engine/floor is what\n"
         "the engine's own code adds. Written by `scripts/bench`; every figure comes from the one run described\n"
         "here.\n\n";
  machine_table(out, r);
  out << "Wall clock: Google Benchmark, median of the rounds, ± the spread (highest − lowest) as a share of the\n"
         "median; a wall ratio is taken within each round and shown as median (lowest–highest). Instructions:\n"
         "callgrind's count of the second of two calls (the first takes what a first call takes once); they do\n"
         "not depend on the machine's load, but they do not see the time spent in the system, such as EL's\n"
         "flushes.\n\n";
  out << "## The engines at three sizes\n\n"
         "Every command: generated scripts with each command kind in the proportions of a real questionnaire\n"
         "(list commands over list files of 1,000 lines: three per 100 lines in the dialog script, one LB and\n"
         "one LM per 100 lines in the result script). Without list commands: the same scripts with those lines\n"
         "replaced by texts. MB/s: script and list bytes read per second.\n\n";
  for (const auto& p : kParts) part_table(out, r, p.part, p.engine, p.goal);
  out << "## One command at a time\n\n"
         "Scripts of 1,000 lines of one command each (a result script after its header line).\n\n";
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
  heap_table(out, r);
  host_section(out, r);
}
