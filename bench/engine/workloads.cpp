// Files are named after their workload (C:\MIX100.DLG, C:\K_EB.RES, ...);
// every result script rewrites its own answers file below C:\OUT.
#include "bench/engine/workloads.h"

#include "bench/engine/engine_runs.h"
#include "bench/engine/null_host.h"
#include "bench/engine/script_text.h"

#include <iterator>

namespace {

// A DOS name below C: and the same file's path below the scratch folder.
struct FileName {
  std::string dos;
  std::string native;
};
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
  if (shape.only == nullptr || is_dialog_code(shape.only)) {
    const FileName f = below_c(stem + ".DLG");
    scratch.write(f.native, dialog_script_text(lines, shape));
    w.dialog_script = f.dos;
  }
  if (shape.only == nullptr || is_result_code(shape.only)) {
    const FileName f = below_c(stem + ".RES");
    scratch.write(f.native, result_script_text(lines, shape, answers.dos));
    w.result_script = f.dos;
  }
  return w;
}

// One run of each engine and floor: the host calls made, the answers'
// size that the answer writer's floor then writes, the bytes read.
void measure(const Scratch& scratch, Workload& w) {
  EngineSlot slot(w.argline());
  if (!w.dialog_script.empty()) {
    const std::uint64_t before = null_host::calls();
    slot.process();
    w.process_host_calls = null_host::calls() - before;
    process_floor(w.dialog_script.c_str(), &w.process_input);
  }
  if (!w.result_script.empty()) {
    const std::uint64_t before = null_host::calls();
    slot.dialog();
    w.dialog_host_calls = null_host::calls() - before;
    w.answer_bytes = scratch.size(w.answers_native);
    dialog_floor(w.result_script.c_str(), w.answer_bytes, w.lines - 1, false, &w.dialog_input);
  }
}

}  // namespace

std::vector<Workload> make_workloads(const Scratch& scratch, const std::string& only, bool measured) {
  scratch.write(below_c(kCityList).native, list_file_text(kListLines, 1));
  scratch.write(below_c(kTopicList).native, list_file_text(kListLines, 2));
  scratch.write(below_c(kCountryList).native, list_file_text(kListLines, 3));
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
  if (!only.empty()) std::erase_if(all, [&](const Workload& w) { return w.name != only; });
  for (Workload& w : all)
    if (measured) measure(scratch, w);
  return all;
}

std::vector<Case> make_cases(const std::vector<Workload>& workloads) {
  std::vector<Case> cases;
  struct SideRow {
    Side side;
    const char* name;
  };
  // Columns: side, its name in the case's name.
  constexpr SideRow kSides[] = {{Side::Engine, "/engine/"}, {Side::Floor, "/floor/"}, {Side::FlushedFloor, "/floor_el/"}};
  for (const Workload& w : workloads) {
    for (const SideRow& s : kSides) {
      if (!w.dialog_script.empty() && s.side != Side::FlushedFloor)
        cases.push_back(Case{"process" + std::string(s.name) + w.name, &w, Part::Process, s.side});
      if (!w.result_script.empty()) cases.push_back(Case{"dialog" + std::string(s.name) + w.name, &w, Part::Dialog, s.side});
    }
  }
  return cases;
}

std::uint64_t run_case(const Case& c, EngineSlot* slot) {
  const Workload& w = *c.workload;
  if (c.engine()) return c.part == Part::Process ? slot->process() : slot->dialog();
  if (c.part == Part::Process) return process_floor(w.dialog_script.c_str());
  return dialog_floor(w.result_script.c_str(), w.answer_bytes, w.lines - 1, c.side == Side::FlushedFloor);
}
