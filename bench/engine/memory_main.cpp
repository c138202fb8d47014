// bench_memory: the peak heap of one dialog builder call and one answer
// writer call over each workload, after a first call that takes whatever a
// first call takes once. One line per call: part, workload, peak bytes,
// allocations, tab-separated.
#include "bench/engine/engine_runs.h"
#include "bench/engine/heap_counter.h"
#include "bench/engine/workloads.h"

#include <cstdio>

int main() {
  const Scratch scratch;
  const std::vector<Workload> workloads = make_workloads(scratch);
  for (const Case& c : make_cases(workloads)) {
    if (!c.engine()) continue;
    EngineSlot slot(c.workload->argline());
    run_case(c, &slot);
    heap_counter::start();
    run_case(c, &slot);
    std::printf("%s\t%s\t%zu\t%zu\n", c.part == Part::Process ? "process" : "dialog", c.workload->name.c_str(),
                heap_counter::peak(), heap_counter::allocations());
  }
  return 0;
}
