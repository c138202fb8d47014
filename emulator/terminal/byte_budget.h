// What one connection may send per second: a bucket that refills at a
// steady rate up to a burst. A line reads no more than the bucket holds, so
// a flood waits in the network's own buffers and costs other callers nothing.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>

namespace ventarw::terminal {

class ByteBudget {
 public:
  using Clock = std::chrono::steady_clock;

  ByteBudget(std::size_t per_second, std::size_t burst, Clock::time_point now = Clock::now())
      : per_second_(std::max<std::size_t>(per_second, 1)),
        burst_(std::max(burst, per_second_)),
        left_(static_cast<double>(burst_)),
        at_(now) {}

  // Bytes that may be read now.
  std::size_t allowance(Clock::time_point now = Clock::now()) {
    refill(now);
    return static_cast<std::size_t>(left_);
  }
  void spend(std::size_t bytes) { left_ = std::max(0.0, left_ - static_cast<double>(bytes)); }
  // How long until at least one byte may be read.
  std::chrono::milliseconds wait(Clock::time_point now = Clock::now()) {
    refill(now);
    if (left_ >= 1.0) return std::chrono::milliseconds{0};
    return std::chrono::milliseconds{static_cast<long long>((1.0 - left_) * 1000.0 / static_cast<double>(per_second_)) +
                                     1};
  }

 private:
  void refill(Clock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - at_).count();
    at_ = now;
    left_ = std::min(static_cast<double>(burst_), left_ + seconds * static_cast<double>(per_second_));
  }

  std::size_t per_second_;
  std::size_t burst_;
  double left_;
  Clock::time_point at_;
};

}  // namespace ventarw::terminal
