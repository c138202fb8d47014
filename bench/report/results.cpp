// Reading the run's files. Google Benchmark names a case with "/real_time"
// appended; the name is kept without it.
#include "results.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Columns: time unit as Google Benchmark writes it, nanoseconds in one.
constexpr struct {
  const char* unit;
  // Factor to multiply by: 2.5 ms become 2.5 * 1e6 = 2,500,000 ns.
  double ns;
} kUnits[] = {{"ns", 1}, {"us", 1e3}, {"ms", 1e6}, {"s", 1e9}};

// An unknown unit throws, since a guessed factor would put figures of the wrong size on the page.
double ns_per(const std::string& unit) {
  for (const auto& row : kUnits)
    if (unit == row.unit) return row.ns;
  throw std::runtime_error("unknown time unit " + unit);
}

// Makes "process/engine/mix/100" of "process/engine/mix/100/real_time", the form in which the page
// looks cases up. The length test comes first so that the subtraction cannot wrap around on a
// short name.
std::string without_suffix(std::string name) {
  const std::string suffix = "/real_time";
  if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    name.resize(name.size() - suffix.size());
  return name;
}

// A counter the case did not report reads as 0, which the page's cells treat as not measured.
double counter(const nlohmann::json& entry, const char* key) {
  return entry.contains(key) ? entry[key].get<double>() : 0;
}

// A file that cannot be opened leaves the timings empty, while broken JSON or a missing
// "benchmarks" key throws.
void load_benchmarks(Results& r, const std::string& file) {
  std::ifstream in(file);
  if (!in) return;
  const nlohmann::json doc = nlohmann::json::parse(in);
  for (const nlohmann::json& entry : doc.at("benchmarks")) {
    // With repetitions Google Benchmark also writes aggregates such as mean and median; taking
    // them in would add rounds that never ran. An entry without a run_type counts as a
    // measurement.
    if (entry.value("run_type", "iteration") != "iteration") continue;
    // The entries of one case differ only in their repetition, so they all land in the same
    // Timing.
    Timing& t = r.timings[without_suffix(entry.at("name").get<std::string>())];
    const auto round = entry.value("repetition_index", 0);
    // The place in the vector is the round's number, which lets two cases be compared round by
    // round. If round 2 came first, the vector would grow to three places with zeros in the first
    // two until those rounds are read.
    if (t.ns.size() <= static_cast<std::size_t>(round)) t.ns.resize(static_cast<std::size_t>(round) + 1, 0);
    t.ns[static_cast<std::size_t>(round)] =
        entry.at("real_time").get<double>() * ns_per(entry.at("time_unit").get<std::string>());
    // The counters are not kept per round: each repetition overwrites them and the last one
    // stands.
    t.lines = counter(entry, "lines");
    t.bytes_read = counter(entry, "bytes_read");
    t.answer_bytes = counter(entry, "answer_bytes");
    t.answer_writes = counter(entry, "answer_writes");
    t.host_calls = counter(entry, "host_calls");
    t.list_reads = counter(entry, "list_reads");
  }
}

void load_instructions(Results& r, const std::string& file) {
  std::ifstream in(file);
  std::string name;
  double count = 0;
  while (in >> name >> count) r.instructions[name] = count;
}

void load_heap(Results& r, const std::string& file) {
  std::ifstream in(file);
  HeapPeak h;
  while (in >> h.part >> h.workload >> h.peak >> h.allocations) r.heap.push_back(h);
}

// Splits at the first equals sign only, so "flags=-O2 -DX=1" gives the key "flags" and the value
// "-O2 -DX=1". Lines without one are passed over.
void load_machine(Results& r, const std::string& file) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) r.machine.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
}

// bench_host's lines: a kind, then its fields separated by spaces.
void load_host(HostResults& h, const std::string& file) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string kind;
    // An empty line leaves the kind empty; it matches no branch, and the last one tests for it.
    fields >> kind;
    if (kind == "load") {
      HostStage st;
      // The order of the fields is the file's format. Fields missing at the end of the line keep
      // their zeros.
      fields >> st.what >> st.connections >> st.concurrency >> st.done >> st.failed >> st.wall >> st.p50_ms >>
          st.p99_ms >> st.part_p50_ms >> st.part_p99_ms;
      h.stages.push_back(st);
    } else if (kind == "memory") {
      HostMemory m;
      fields >> m.state >> m.slots >> m.rss_kib >> m.hwm_kib;
      h.memory.push_back(m);
    } else if (kind == "page") {
      std::string which, path;
      double bytes = 0;
      fields >> which >> path >> bytes;
      h.pages[which] = {path, bytes};
    } else if (kind == "records") {
      std::string connections, concurrency, rest;
      fields >> connections >> concurrency;
      // Takes the rest of the line with the blank before it: "records fresh 16 9 9 9" is stored
      // under "fresh 16" as " 9 9 9".
      std::getline(fields, rest);
      h.records[connections + " " + concurrency] = rest;
    } else if (kind == "hostcpu") {
      std::string connections, concurrency;
      double seconds = 0;
      // Stored only when all three fields were read, so an incomplete line does not pass for zero
      // seconds.
      if (fields >> connections >> concurrency >> seconds) h.host_cpu[connections + " " + concurrency] = seconds;
    } else if (kind == "bounds" || kind == "slots") {
      // Both kinds are plain rows of numbers whose meaning lies in their position, so they share
      // the loop and differ only in the vector they fill.
      for (double v = 0; fields >> v;) (kind == "bounds" ? h.bounds : h.slots).push_back(v);
    } else if (kind == "problem") {
      std::string rest;
      std::getline(fields, rest);
      h.problems.push_back(rest);
    } else if (kind == "openclose") {
      std::string run;
      fields >> run;
      std::vector<double> v;
      for (double x = 0; fields >> x;) v.push_back(x);
      h.open_close.emplace_back(run, v);
    } else if (kind == "lists") {
      std::vector<double> v;
      for (double x = 0; fields >> x;) v.push_back(x);
      h.lists.push_back(v);
    } else if (double value = 0; !kind.empty() && fields >> value) {
      std::string more;
      // Accepts exactly one number after the name: "close_all_seconds 1.5" is kept, a line with
      // anything more is ignored.
      if (!(fields >> more)) h.figures[kind] = value;  // a single figure: one name, one number
    }
  }
}

// "typing\tventarw\t40\t50": case, program, keys, bytes.
void load_keys(std::vector<KeyBytes>& keys, const std::string& file) {
  // The keys file is optional, and load_results passes an empty name when the caller gives none.
  if (file.empty()) return;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    KeyBytes k;
    // The two texts end at tabs and may therefore contain blanks. A line lacking any of the four
    // fields throws, an empty line included.
    if (!std::getline(fields, k.what, '\t') || !std::getline(fields, k.program, '\t') || !(fields >> k.keys >> k.bytes))
      throw std::runtime_error("bad line in " + file + ": " + line);
    keys.push_back(std::move(k));
  }
}

}  // namespace

// The first stage that matches all three values wins. The pointer leads into the stages vector and
// holds only while that is left unchanged.
const HostStage* HostResults::stage(const std::string& what, const std::string& connections,
                                    unsigned concurrency) const {
  for (const HostStage& st : stages)
    if (st.what == what && st.connections == connections && st.concurrency == concurrency) return &st;
  return nullptr;
}

// Returns an empty optional for a missing figure, so that it can be told from a measured zero.
std::optional<double> HostResults::figure(const std::string& key) const {
  const auto it = figures.find(key);
  if (it == figures.end()) return std::nullopt;
  return it->second;
}

// A case without rounds counts as missing too, so whoever gets a pointer may take the median,
// minimum and maximum without a further test. The pointer belongs to the timings map.
const Timing* Results::timing(const std::string& name) const {
  const auto it = timings.find(name);
  return it == timings.end() || it->second.ns.empty() ? nullptr : &it->second;
}

std::optional<double> Results::instructions_of(const std::string& name) const {
  const auto it = instructions.find(name);
  if (it == instructions.end()) return std::nullopt;
  return it->second;
}

// Gives an empty string for an unknown key, and the first value if a key occurs twice.
std::string Results::machine_value(const std::string& key) const {
  for (const auto& [k, v] : machine)
    if (k == key) return v;
  return "";
}

// Each loader fills its own part of the result, so their order does not matter. Exceptions from
// any of them pass through to the caller.
Results load_results(const std::string& benchmark_json, const std::string& callgrind_tsv, const std::string& memory_tsv,
                     const std::string& machine_txt, const std::string& host_tsv, const std::string& keys_tsv,
                     const std::string& door_tsv) {
  Results r;
  load_benchmarks(r, benchmark_json);
  load_instructions(r, callgrind_tsv);
  load_heap(r, memory_tsv);
  load_machine(r, machine_txt);
  load_host(r.host, host_tsv);
  load_keys(r.keys, keys_tsv);
  std::ifstream door(door_tsv);
  std::string name;
  double value = 0;
  while (door >> name >> value) r.door[name] = value;
  return r;
}

// Takes a copy because it sorts. An even count averages the middle two: 4, 1, 3, 2 sort to 1, 2,
// 3, 4 and give (2 + 3) / 2 = 2.5. No values give 0.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}
