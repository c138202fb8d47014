// The histogram's buckets.
#include "emulator/web/serve_counters.h"

namespace ventarw::web {

void TimeHistogram::observe(std::chrono::steady_clock::duration took) {
  const double seconds = std::chrono::duration<double>(took).count();
  // A time equal to a bound stays in that bound's bucket; 3 ms stops at index 3 (0.005), and 700 s
  // passes all twelve bounds into the extra last slot.
  std::size_t bucket = 0;
  while (bucket < kBounds.size() && seconds > kBounds[bucket]) ++bucket;
  buckets_[bucket].fetch_add(1, std::memory_order_relaxed);
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(took).count();
  // A negative duration adds zero, since the unsigned cast would wrap it to a huge sum.
  sum_.fetch_add(static_cast<std::uint64_t>(nanoseconds < 0 ? 0 : nanoseconds), std::memory_order_relaxed);
  count_.fetch_add(1, std::memory_order_relaxed);
}

std::array<std::uint64_t, TimeHistogram::kBounds.size() + 1> TimeHistogram::buckets() const {
  std::array<std::uint64_t, kBounds.size() + 1> counts{};
  // Loads are separate, so a concurrent observe can leave these counts out of step with count().
  for (std::size_t i = 0; i < counts.size(); ++i) counts[i] = buckets_[i].load(std::memory_order_relaxed);
  return counts;
}

}  // namespace ventarw::web
