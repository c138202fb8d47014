// What the server counts for its metrics page: plain atomics, bumped where
// each event happens (any thread) and read whenever the page is asked for.
// One struct for every part of the server, so that a new counter is one
// line here and one where it is counted.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace ventarw::web {

// Times counted into buckets of fixed upper bounds (seconds), as the
// metrics page shows a histogram.
class TimeHistogram {
 public:
  static constexpr std::array<double, 12> kBounds{0.0005, 0.001, 0.0025, 0.005, 0.01, 0.05, 0.1, 0.5, 1, 10, 60, 600};

  void observe(std::chrono::steady_clock::duration took);

  // Each bucket's own count (the last one past every bound), the sum in
  // nanoseconds, the count of all.
  std::array<std::uint64_t, kBounds.size() + 1> buckets() const;
  std::uint64_t sum_nanoseconds() const { return sum_.load(std::memory_order_relaxed); }
  std::uint64_t count() const { return count_.load(std::memory_order_relaxed); }

 private:
  std::array<std::atomic<std::uint64_t>, kBounds.size() + 1> buckets_{};
  std::atomic<std::uint64_t> sum_{0};
  std::atomic<std::uint64_t> count_{0};
};

struct ServeCounters {
  using Count = std::atomic<std::uint64_t>;
  Count completed{0};      // questionnaires that ran to their end with their answers kept
  Count cancelled{0};      // closed with Cancel, by the caller or for them (idle, sign-out, shut-down)
  Count not_completed{0};  // ended with nothing written, an error, or a change taken back
  Count answer_sets{0};    // OKs whose answer set was kept
  Count sign_in_failures{0};
  Count lockouts{0};         // sign-ins refused for too many failures of the user or the address
  Count refused_caps{0};     // callers turned away: the server or its sign-ins full
  Count refused_budget{0};   // requests cut for what they would cost (bytes, time)
  Count refused_timeout{0};  // connections and sign-ins ended at their deadline
  Count host_busy_nanoseconds{0};
  TimeHistogram questionnaire_time;
  TimeHistogram commit_time;

  static void add(Count& count) { count.fetch_add(1, std::memory_order_relaxed); }
};

}  // namespace ventarw::web
