// Callers are threads of this process: loopback and the machine's cores are
// shared with the server, which is what the static page beside each stage
// is for.
#include "load_stage.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

// Callers share one counter and append their results under one mutex, so done, whole and part
// match index by index, in order of completion rather than of number.
StageResult run_stage(const Visit& visit, unsigned first, unsigned concurrency, unsigned count, double seconds) {
  using Clock = std::chrono::steady_clock;
  StageResult r;
  r.concurrency = concurrency;
  std::atomic<unsigned> next{0};
  std::mutex mutex;
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::vector<std::thread> callers;
  for (unsigned c = 0; c < concurrency; ++c)
    callers.emplace_back([&] {
      // A number is taken before the bounds are checked, so none is visited twice. The deadline
      // only stops new visits; one already begun runs to its end, and wall can exceed seconds.
      for (unsigned i = next++; i < count && Clock::now() < deadline; i = next++) {
        const std::optional<VisitTimes> t = visit(first + i);
        std::lock_guard lock(mutex);
        if (!t) {
          ++r.failed;
          continue;
        }
        r.done.push_back(first + i);
        r.whole.push_back(t->whole);
        r.part.push_back(t->part);
      }
    });
  for (std::thread& t : callers) t.join();
  r.wall = std::chrono::duration<double>(Clock::now() - start).count();
  return r;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Five values at p 0.5 give ceil(2.5) = 3, the third smallest, at index 2. The clamp keeps a
  // rank of 0 from wrapping below the first index.
  const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}
