// The host thread's queue. Work is taken in the order it was handed over, so
// callers are served first come, first served; a batch only takes the
// requests that are next in the queue anyway, so it keeps that order too.
#include "emulator/web/host_thread.h"

#include <vector>

#ifdef __linux__
#include <pthread.h>
#endif

namespace ventarw::web {

HostThread::HostThread(Bounds bounds, std::atomic<std::uint64_t>* busy)
    : bounds_(bounds), busy_(busy), thread_([this] { loop(); }) {}

void HostThread::add_busy(std::chrono::steady_clock::time_point since) {
  if (busy_ == nullptr) return;
  const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - since);
  busy_->fetch_add(static_cast<std::uint64_t>(took.count()), std::memory_order_relaxed);
}

HostThread::~HostThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_one();
  thread_.join();
}

std::optional<bool> HostThread::answer_within(std::chrono::steady_clock::duration bound, std::function<bool()> work) {
  if (on_thread()) return work();
  // Shared with the work, which may outlive this wait.
  auto answer = std::make_shared<std::promise<bool>>();
  std::future<bool> answered = answer->get_future();
  post(Item{nullptr,
            [answer, work = std::move(work)] {
              try {
                answer->set_value(work());
              } catch (...) {
                answer->set_value(false);
              }
            },
            {},
            nullptr});
  if (answered.wait_for(bound) != std::future_status::ready) return std::nullopt;
  return answered.get();
}

void HostThread::post(Item item) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(item));
  }
  ready_.notify_one();
}

void HostThread::wake(const std::shared_ptr<const std::vector<Waiter*>>& batch, std::size_t place) {
  Waiter& w = *(*batch)[place];
  w.batch = batch;
  w.place = place;
  w.done.set_value();  // from here on `w` is its caller's again
}

void HostThread::Waiter::wake_on() {
  if (!batch) return;
  for (const std::size_t next : {2 * place + 1, 2 * place + 2})
    if (next < batch->size()) wake(batch, next);
  batch.reset();
}

std::size_t HostThread::waiting() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void HostThread::loop() {
#ifdef __linux__
  // By this name a profiler or the load bench finds the thread's own time.
  pthread_setname_np(pthread_self(), "host");
#endif
  std::unique_lock lock(mutex_);
  for (;;) {
    ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;
    Item item = std::move(queue_.front());
    queue_.pop_front();
    if (item.batch != nullptr && !queue_.empty() && queue_.front().batch == item.batch) {
      run_batch(std::move(item), lock);
      continue;
    }
    // Alone: a request's own change is the one that commits.
    lock.unlock();
    const auto began = std::chrono::steady_clock::now();
    item.run();
    add_busy(began);
    if (item.waiter != nullptr) item.waiter->done.set_value();  // alone: nobody after it to wake
    lock.lock();
  }
}

void HostThread::run_batch(Item first, std::unique_lock<std::mutex>& lock) {
  Batch& batch = *first.batch;
  lock.unlock();
  const bool opened = batch.open();
  const auto start = std::chrono::steady_clock::now();
  std::vector<Item> taken;
  taken.push_back(std::move(first));
  taken.back().run();
  for (;;) {
    if (taken.size() >= bounds_.requests || std::chrono::steady_clock::now() - start >= bounds_.time) break;
    lock.lock();
    const bool next = !queue_.empty() && queue_.front().batch == &batch;
    if (next) {
      taken.push_back(std::move(queue_.front()));
      queue_.pop_front();
    }
    lock.unlock();
    if (!next) break;
    taken.back().run();
  }
  std::string why;
  bool kept = true;
  if (opened) {
    try {
      batch.commit();
    } catch (const std::exception& e) {
      kept = false;
      why = e.what();
    } catch (...) {
      kept = false;
      why = "the change could not be kept";
    }
  }
  // Only now is any of them told how it went.
  if (!kept)
    for (Item& item : taken) item.lost(why);
  auto waiters = std::make_shared<std::vector<Waiter*>>();
  waiters->reserve(taken.size());
  for (Item& item : taken) waiters->push_back(item.waiter);
  taken.clear();  // the work's captures are the callers' own, who may go once woken
  add_busy(start);
  wake(std::move(waiters), 0);
  lock.lock();
}

}  // namespace ventarw::web
