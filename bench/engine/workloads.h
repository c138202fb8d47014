// The workloads: generated script pairs in the scratch folder, and the cases
// run over them: each engine beside its floors, over the mix of every command
// at three sizes, the mix without list commands, and one command at a time.
#pragma once

#include "bench/engine/c_floor.h"
#include "bench/engine/floors.h"
#include "bench/engine/scratch.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::size_t kMixSizes[] = {100, 10000, 100000};
inline constexpr std::size_t kKindSize = 1000;

struct Workload {
  std::string name;           // "mix/100", "nolists/100", "kind/EB/1000"
  std::size_t lines = 0;      // lines of each script
  std::string dialog_script;  // DOS names; empty when the workload has none
  std::string result_script;
  std::string answers;
  std::string answers_native;  // the answers file below the scratch folder
  std::string drive_c;         // the scratch folder, for the plain C floor
  // Found by one run of each, before any measurement; every floor read the
  // same lines and bytes as the other (make_workloads checks).
  FloorCount process_input;
  FloorCount dialog_input;
  AnswerPlan answers_plan;  // what one engine call writes, which the floors write too
  std::uint64_t answer_bytes = 0;
  std::uint64_t answer_writes = 0;  // write() calls of one engine call, 0 when they cannot be counted
  std::uint64_t process_host_calls = 0;
  std::uint64_t dialog_host_calls = 0;

  std::string argline() const { return dialog_script + "," + result_script; }
};

enum class Part { Process, Dialog };

// The engine; the plain C floor, and for the answer writer the same with EL's
// flushes; the floor with our reader (for the answer writer: and writer, with
// EL's flushes).
enum class Side { Engine, CFloor, CFlushedFloor, Floor, FlushedFloor };

struct Case {
  std::string name;  // "process/engine/mix/100", "process/cfloor/...", "dialog/cfloor_el/kind/LB/1000", ...
  const Workload* workload;
  Part part;
  Side side;
  bool engine() const { return side == Side::Engine; }
};

// Writes the scripts and list files into the scratch folder and measures each
// workload once: every workload, or only the one named `only`; unmeasured
// when only the names are wanted. Throws when the floors and the engine do
// not handle the same bytes: lines and bytes read, answer bytes and, where
// the system counts them, write() calls.
std::vector<Workload> make_workloads(const Scratch& scratch, const std::string& only = "", bool measured = true);
std::vector<Case> make_cases(const std::vector<Workload>& workloads);

// One call of the case's engine or floor. The engine's calls need an
// EngineSlot made with the workload's argument line.
class EngineSlot;
std::uint64_t run_case(const Case& c, EngineSlot* slot);
