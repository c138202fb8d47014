// The hand-over's queue: first come, first run, by whichever thread is free.
#include "emulator/terminal/hand_over.h"

namespace ventarw::terminal {

HandOver::HandOver(unsigned threads) {
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

HandOver::~HandOver() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void HandOver::give(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }
  ready_.notify_one();
}

void HandOver::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    // The wait ends with an empty queue only when stopping_ is set, so work queued before the stop
    // still runs.
    if (queue_.empty()) return;
    std::function<void()> work = std::move(queue_.front());
    queue_.pop_front();
    // The mutex is free while the work runs, so other threads can queue or take work meanwhile,
    // and the work may itself call give().
    lock.unlock();
    work();
    lock.lock();
  }
}

}  // namespace ventarw::terminal
