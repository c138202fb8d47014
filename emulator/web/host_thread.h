// The host's one thread: a queue of work run one item at a time, each to
// completion. Every entry-point call of every slot runs here; HTTP threads
// hand their work over with call() and wait for its result.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>

namespace ventarw::web {

class HostThread {
 public:
  HostThread();
  // Runs what is queued, then ends the thread.
  ~HostThread();
  HostThread(const HostThread&) = delete;
  HostThread& operator=(const HostThread&) = delete;

  // Runs work on the host thread and gives its result (or rethrows its
  // exception) to the waiting caller. Called on the host thread itself it
  // runs at once, since waiting for the queue there would never end.
  template <class Work>
  auto call(Work&& work) -> std::invoke_result_t<Work&> {
    using Result = std::invoke_result_t<Work&>;
    if (std::this_thread::get_id() == thread_.get_id()) return work();
    std::packaged_task<Result()> task(std::forward<Work>(work));
    std::future<Result> done = task.get_future();
    post([&task] { task(); });
    return done.get();
  }

 private:
  void post(std::function<void()> work);
  void loop();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace ventarw::web
