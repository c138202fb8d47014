// Files are named after their workload (C:\MIX100.DLG, C:\K_EB.RES, ...);
// every result script rewrites its own answers file below C:\OUT.
#include "bench/engine/workloads.h"

#include "bench/engine/engine_runs.h"
#include "bench/engine/null_host.h"
#include "bench/engine/script_generator.h"

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
// Without valgrind's header the test in system_writes() still compiles and is always false.
#define RUNNING_ON_VALGRIND 0
#endif

#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace {

// A DOS name below C: and the same file's path below the scratch folder.
struct FileName {
  std::string dos;
  std::string native;
};
// The name "LISTS\CITIES.LST" gives the DOS name "C:\LISTS\CITIES.LST" and the native
// "LISTS/CITIES.LST". The native one stays relative, as Scratch puts its own folder before it.
FileName below_c(const std::string& relative_dos) {
  FileName f{"C:\\" + relative_dos, relative_dos};
  for (char& c : f.native)
    if (c == '\\') c = '/';
  return f;
}

// clang-format off
constexpr const char* kCodes[] = {"DS", "BS", "EB", "LT", "CT", "RT", "SB", "CB", "LB", "LM", "CL",
                                  "GS", "GE", "RB", "UI", "SI", "EL", "FF", "SC", "TB", "DQ", "AV", "SV", "CN"};
// clang-format on

Workload write_workload(const Scratch& scratch, const std::string& name, const std::string& stem, std::size_t lines,
                        ScriptShape shape) {
  Workload w;
  w.name = name;
  w.lines = lines;
  const FileName answers = below_c("OUT\\" + stem + ".TXT");
  w.answers = answers.dos;
  w.answers_native = answers.native;
  // The null test comes first because the code is compared as a string. A code in both tables gets
  // both scripts; DS gets only a dialog script and EL only a result script. A script not written
  // leaves its name empty, which measure() and make_cases() take as nothing to run.
  if (shape.only == nullptr || is_dialog_code(shape.only)) {
    const FileName f = below_c(stem + ".DLG");
    scratch.write(f.native, dialog_script_text(lines, shape));
    w.dialog_script = f.dos;
  }
  if (shape.only == nullptr || is_result_code(shape.only)) {
    const FileName f = below_c(stem + ".RES");
    // The script carries the DOS name of the answers file, while the benchmark reads the file back
    // by its native name.
    scratch.write(f.native, result_script_text(lines, shape, answers.dos));
    w.result_script = f.dos;
  }
  return w;
}

// write() calls the system has counted for this process, when it counts them
// (under valgrind the count has valgrind's own writes in it).
std::optional<std::uint64_t> system_writes() {
  if (RUNNING_ON_VALGRIND) return std::nullopt;
  std::ifstream io("/proc/self/io");
  // The file is pairs of a key and a number, such as "syscw: 12", read until the wanted key turns
  // up or a value is not a number.
  for (std::string key; io >> key;) {
    std::uint64_t value = 0;
    if (!(io >> value)) break;
    if (key == "syscw:") return value;
  }
  // No value means "not counted", which callers must keep apart from a count of zero.
  return std::nullopt;
}

// Runs f and gives the write() calls it made, when they can be counted.
template <class F>
std::optional<std::uint64_t> writes_of(F&& f) {
  // The count covers the whole process, so only the difference belongs to f. Taking it reads a
  // file and writes nothing, so it does not disturb the result. f runs whether or not counting
  // works.
  const std::optional<std::uint64_t> before = system_writes();
  f();
  const std::optional<std::uint64_t> after = system_writes();
  if (!before || !after) return std::nullopt;
  return *after - *before;
}

// The write() count is left out, since the floor with our own reader does not fill it in.
std::string described(const FloorCount& c) {
  return "lines " + std::to_string(c.lines) + ", bytes read " + std::to_string(c.bytes_read) + ", list reads " +
         std::to_string(c.list_reads) + ", bytes written " + std::to_string(c.bytes_written) + ", line ends " +
         std::to_string(c.line_ends);
}

// A mismatch ends the set-up with an exception, so no timings are taken from floors that do
// different work.
void require(bool same, const Workload& w, const std::string& what, const std::string& detail) {
  if (!same) throw std::runtime_error(w.name + ": " + what + " (" + detail + ")");
}

// One run of each engine and of each floor with its counts: the host calls
// made, the answers the floors then write, and the same input for every
// floor, checked.
void measure(const Scratch& scratch, Workload& w) {
  // run_case() later hands this folder to the plain C floors, which take it as an argument.
  w.drive_c = scratch.path().string();
  EngineSlot slot(w.argline());
  if (!w.dialog_script.empty()) {
    // The host's counter runs on from the program's start, so the calls of one run are a
    // difference.
    const std::uint64_t before = null_host::calls();
    slot.process();
    w.process_host_calls = null_host::calls() - before;
    FloorCount ours, plain;
    const std::uint64_t sum = process_floor(w.dialog_script.c_str(), &ours);
    const std::uint64_t c_sum = c_process_floor(w.drive_c, w.dialog_script.c_str(), &plain);
    // The checksum is compared as well as the counts, since equal numbers of lines and bytes could
    // still hide fields split differently.
    require(same_input(ours, plain) && sum == c_sum, w, "the Process floors read different input",
            "with our reader: " + described(ours) + ", sum " + std::to_string(sum) + "; plain C: " + described(plain) +
                ", sum " + std::to_string(c_sum));
    w.process_input = plain;
  }
  if (!w.result_script.empty()) {
    const std::uint64_t before = null_host::calls();
    const std::optional<std::uint64_t> engine_writes = writes_of([&] { slot.dialog(); });
    w.dialog_host_calls = null_host::calls() - before;
    // This has to lie between the engine's run and the floors': the floors append to the same
    // file, which would then hold more than the engine's one answer. The plan taken here is also
    // what the floors write.
    w.answers_plan = answer_plan(scratch.read(w.answers_native));
    w.answer_bytes = w.answers_plan.bytes.size();
    FloorCount ours, plain;
    std::uint64_t sum = 0, c_sum = 0;
    // Both floors run with EL's flushes on, or their write() calls could not be held against the
    // engine's.
    const std::optional<std::uint64_t> our_writes =
        writes_of([&] { sum = dialog_floor(w.result_script.c_str(), w.answers_plan, true, &ours); });
    const std::optional<std::uint64_t> plain_writes =
        writes_of([&] { c_sum = c_dialog_floor(w.drive_c, w.result_script.c_str(), w.answers_plan, true, &plain); });
    require(same_input(ours, plain) && sum == c_sum && ours.bytes_written == plain.bytes_written &&
                ours.line_ends == plain.line_ends,
            w, "the Dialog floors handled different bytes",
            "with our reader: " + described(ours) + ", sum " + std::to_string(sum) + "; plain C: " + described(plain) +
                ", sum " + std::to_string(c_sum));
    // Checking the plain floor is enough, as both floors were just found equal.
    require(plain.bytes_written == w.answer_bytes && plain.line_ends == w.answers_plan.line_ends.size(), w,
            "the floors wrote other answers than the engine",
            "engine: " + std::to_string(w.answer_bytes) + " bytes, " + std::to_string(w.answers_plan.line_ends.size()) +
                " line ends; floors: " + described(plain));
    // Compared only when all three runs could be counted; otherwise answer_writes is left as it
    // was.
    if (engine_writes && our_writes && plain_writes) {
      require(*plain_writes == plain.writes && *engine_writes == plain.writes && *our_writes == plain.writes, w,
              "the floors with EL's flushes made other write() calls than the engine",
              "engine " + std::to_string(*engine_writes) + ", with our writer " + std::to_string(*our_writes) +
                  ", plain C " + std::to_string(*plain_writes) + " (its own count " + std::to_string(plain.writes) +
                  ")");
      w.answer_writes = *engine_writes;
    }
    // The plain floor's counts are kept because they include its write() calls, which the other
    // floor leaves at 0.
    w.dialog_input = plain;
  }
}

}  // namespace

std::vector<Workload> make_workloads(const Scratch& scratch, const std::string& only, bool measured) {
  scratch.write(below_c(kCityList).native, list_file_text(kListLines, 1));
  scratch.write(below_c(kTopicList).native, list_file_text(kListLines, 2));
  scratch.write(below_c(kCountryList).native, list_file_text(kListLines, 3));
  // Writing an empty file makes the OUT folder, which the answers files need before a result
  // script runs.
  scratch.write("OUT/.keep", "");

  std::vector<Workload> all;
  for (std::size_t lines : kMixSizes) {
    all.push_back(write_workload(scratch, "mix/" + std::to_string(lines), "MIX" + std::to_string(lines), lines, {}));
    all.push_back(write_workload(scratch, "nolists/" + std::to_string(lines), "NOL" + std::to_string(lines), lines,
                                 ScriptShape{nullptr, false}));
  }
  for (const char* code : kCodes)
    all.push_back(write_workload(scratch, "kind/" + std::string(code) + "/" + std::to_string(kKindSize),
                                 "K_" + std::string(code), kKindSize, ScriptShape{code, true}));
  // The filter runs after all files are written and before any measuring, so only the chosen
  // workload is run. A name that matches nothing leaves an empty list.
  if (!only.empty()) std::erase_if(all, [&](const Workload& w) { return w.name != only; });
  // measure() fills in drive_c and the answers plan that run_case() gives to the floors, so floor
  // cases need measured workloads; engine cases do not.
  for (Workload& w : all)
    if (measured) measure(scratch, w);
  return all;
}

// Each case points into the vector given, which must outlive the cases and must not grow or move
// its elements meanwhile.
std::vector<Case> make_cases(const std::vector<Workload>& workloads) {
  std::vector<Case> cases;
  struct SideRow {
    Side side;
    const char* name;
    bool process;
    bool dialog;
  };
  // Columns: side, its name in the case's name, measured for Process, for Dialog.
  // clang-format off
  constexpr SideRow kSides[] = {
    {Side::Engine,        "/engine/",    true,  true},
    {Side::CFloor,        "/cfloor/",    true,  true},
    {Side::CFlushedFloor, "/cfloor_el/", false, true},
    {Side::Floor,         "/floor/",     true,  false},
    {Side::FlushedFloor,  "/floor_el/",  false, true},
  };
  // clang-format on
  for (const Workload& w : workloads) {
    for (const SideRow& s : kSides) {
      // The side's name brings both slashes, so a name reads "process/engine/" followed by the
      // workload's own.
      if (!w.dialog_script.empty() && s.process)
        cases.push_back(Case{"process" + std::string(s.name) + w.name, &w, Part::Process, s.side});
      if (!w.result_script.empty() && s.dialog)
        cases.push_back(Case{"dialog" + std::string(s.name) + w.name, &w, Part::Dialog, s.side});
    }
  }
  return cases;
}

std::uint64_t run_case(const Case& c, EngineSlot* slot) {
  const Workload& w = *c.workload;
  // The slot is used for engine cases only, so a floor case may come with a null one.
  if (c.engine()) return c.part == Part::Process ? slot->process() : slot->dialog();
  const bool plain = c.side == Side::CFloor || c.side == Side::CFlushedFloor;
  if (c.part == Part::Process)
    return plain ? c_process_floor(w.drive_c, w.dialog_script.c_str()) : process_floor(w.dialog_script.c_str());
  // Flushing matters to the Dialog part alone, which is why the Process floors return before this.
  const bool flushed = c.side == Side::CFlushedFloor || c.side == Side::FlushedFloor;
  return plain ? c_dialog_floor(w.drive_c, w.result_script.c_str(), w.answers_plan, flushed)
               : dialog_floor(w.result_script.c_str(), w.answers_plan, flushed);
}
