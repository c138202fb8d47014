// bench_engine: each engine beside its floor over the same generated scripts,
// timed by Google Benchmark in one run. With --once CASE it makes one warm
// call of that case and measures a second one for callgrind, whose
// instruction counts do not depend on what else the machine is doing.
#include "bench/engine/engine_runs.h"
#include "bench/engine/null_host.h"
#include "bench/engine/workloads.h"

#include <benchmark/benchmark.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

namespace {

void bench_case(benchmark::State& state, const Case& c) {
  std::unique_ptr<EngineSlot> slot;
  if (c.engine()) slot = std::make_unique<EngineSlot>(c.workload->argline());
  for (auto _ : state) benchmark::DoNotOptimize(run_case(c, slot.get()));

  const Workload& w = *c.workload;
  const FloorCount& input = c.part == Part::Process ? w.process_input : w.dialog_input;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(input.bytes_read));
  // Only counters that are not zero: an aggregate of zeros would be NaN, which JSON cannot hold.
  auto put = [&](const char* name, double value) {
    if (value != 0) state.counters[name] = value;
  };
  put("lines", static_cast<double>(w.lines));
  state.counters["per_line"] = benchmark::Counter(
      static_cast<double>(w.lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  put("bytes_read", static_cast<double>(input.bytes_read));
  put("list_reads", static_cast<double>(input.list_reads));
  if (c.part == Part::Dialog) {
    put("answer_bytes", static_cast<double>(w.answer_bytes));
    put("answer_writes", static_cast<double>(w.answer_writes));
  }
  if (c.engine())
    put("host_calls", static_cast<double>(c.part == Part::Process ? w.process_host_calls : w.dialog_host_calls));
}

// "process/engine/mix/100" -> "mix/100"
std::string workload_of(const std::string& case_name) {
  std::size_t at = case_name.find('/');
  at = at == std::string::npos ? at : case_name.find('/', at + 1);
  return at == std::string::npos ? "" : case_name.substr(at + 1);
}

int run_once(const std::string& name) {
  Scratch scratch;
  const std::vector<Workload> workloads = make_workloads(scratch, workload_of(name));
  for (const Case& c : make_cases(workloads)) {
    if (c.name != name) continue;
    std::unique_ptr<EngineSlot> slot;
    if (c.engine()) slot = std::make_unique<EngineSlot>(c.workload->argline());
    run_case(c, slot.get());
    CALLGRIND_START_INSTRUMENTATION;
    const std::uint64_t result = run_case(c, slot.get());
    CALLGRIND_STOP_INSTRUMENTATION;
    std::printf("%s %llu\n", name.c_str(), static_cast<unsigned long long>(result));
    return 0;
  }
  std::fprintf(stderr, "bench_engine: no case %s\n", name.c_str());
  return 1;
}

int run(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--once") == 0) return run_once(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "--cases") == 0) {
    const Scratch scratch;
    const std::vector<Workload> workloads = make_workloads(scratch, "", false);
    for (const Case& c : make_cases(workloads)) std::printf("%s\n", c.name.c_str());
    return 0;
  }
  Scratch scratch;
  const std::vector<Workload> workloads = make_workloads(scratch);
  const std::vector<Case> cases = make_cases(workloads);
  for (const Case& c : cases)
    benchmark::RegisterBenchmark(c.name.c_str(), [&c](benchmark::State& state) { bench_case(state, c); })
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace

// A floor that reads other bytes than the engine stops the run before anything is timed.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_engine: %s\n", e.what());
    return 1;
  }
}
