// The host's one thread: a queue of work run one item at a time, each to
// completion. Every entry-point call of every slot runs here; HTTP threads
// hand their work over with call() or request() and wait for its result. On
// Linux the thread is named "host", so its own time can be told apart.
// Requests that wait together run as one batch: one change of the store
// around them all, and nobody hears a result before that change is kept.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace ventarw::web {

class HostThread {
 public:
  // What several requests share when they run as one: opened before the
  // first, committed after the last. The requests' own changes nest in it.
  class Batch {
   public:
    // False when the change cannot be had: each request then runs alone
    // and meets the failure in its own change, as it would without batches.
    virtual bool open() noexcept = 0;
    // Keeps what the batch's requests did; throws when that cannot be done,
    // and then nothing of it is kept.
    virtual void commit() = 0;

   protected:
    ~Batch() = default;
  };

  // A batch ends at this many requests, or once it has been taking
  // requests for this long, so that a long queue holds the host lock (and
  // keeps other processes over the same board waiting) no longer than that.
  struct Bounds {
    std::size_t requests = 32;
    std::chrono::steady_clock::duration time = std::chrono::milliseconds(4);
  };

  // `busy`, when given, is added the time the thread spends running work.
  explicit HostThread(Bounds bounds, std::atomic<std::uint64_t>* busy = nullptr);
  HostThread() : HostThread(Bounds{}) {}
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
    if (on_thread()) return work();
    std::packaged_task<Result()> task(std::forward<Work>(work));
    std::future<Result> done = task.get_future();
    post(Item{nullptr, [&task] { task(); }, {}, nullptr});
    return done.get();
  }

  // Runs `work` on the host thread and gives its result if it is done within
  // `bound`; none when the thread is too busy to get to it (the work then
  // still runs once it does, and its result is dropped).
  std::optional<bool> answer_within(std::chrono::steady_clock::duration bound, std::function<bool()> work);

  // Runs work as a request of `batch`: with the requests of the same batch
  // queued next to it, inside one opening of the batch. Its result is handed
  // over once the batch is committed; when the commit fails, `lost` is given
  // the result and why (on the host thread) and may change it first.
  template <class Work, class Lost>
  auto request(Batch& batch, Work&& work, Lost&& lost) -> std::invoke_result_t<Work&> {
    using Result = std::invoke_result_t<Work&>;
    if (on_thread()) return work();
    std::optional<Kept<Result>> result;
    std::exception_ptr error;
    Waiter waiter;
    std::future<void> answered = waiter.done.get_future();
    auto run = [&] {
      try {
        result.emplace(work);
      } catch (...) {
        error = std::current_exception();
      }
    };
    auto lost_batch = [&](const std::string& why) {
      try {
        if (result) result->lost(lost, why);
      } catch (...) {
        error = std::current_exception();
      }
    };
    post(Item{&batch, run, lost_batch, &waiter});
    answered.wait();
    waiter.wake_on();
    if (error) std::rethrow_exception(error);
    return std::move(*result).value();
  }
  template <class Work>
  void request(Batch& batch, Work&& work) {
    request(batch, std::forward<Work>(work), [](const std::string&) {});
  }

  // Requests waiting to run (for tests that fill the queue first).
  std::size_t waiting() const;

 private:
  // A request's caller, waiting to be told its result. The host thread
  // wakes only the first of a batch; each caller woken wakes two more on
  // its own thread, so that a batch's wake-ups (each a system call and, on
  // a virtual machine, a costly signal to another core) are not the host
  // thread's time, and the last of a batch hears in a few wake-ups' time.
  struct Waiter {
    std::promise<void> done;
    std::shared_ptr<const std::vector<Waiter*>> batch;  // set before `done`
    std::size_t place = 0;                              // this caller's in `batch`
    // Wakes those after this caller in its batch, then lets go of it.
    void wake_on();
  };
  static void wake(const std::shared_ptr<const std::vector<Waiter*>>& batch, std::size_t place);
  struct Item {
    Batch* batch;                                  // null for call(): it runs alone
    std::function<void()> run;                     // the work
    std::function<void(const std::string&)> lost;  // on the host thread when the batch was not kept
    Waiter* waiter;                                // null for call()
  };
  template <class Result>
  struct Kept {
    template <class Work>
    explicit Kept(Work& work) : value_(work()) {}
    template <class Lost>
    void lost(Lost& lost, const std::string& why) {
      lost(value_, why);
    }
    Result value() && { return std::move(value_); }
    Result value_;
  };

  bool on_thread() const { return std::this_thread::get_id() == thread_.get_id(); }
  void add_busy(std::chrono::steady_clock::time_point since);
  void post(Item item);
  void loop();
  // Runs the item taken and the requests of its batch queued after it.
  void run_batch(Item first, std::unique_lock<std::mutex>& lock);

  const Bounds bounds_;
  std::atomic<std::uint64_t>* const busy_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Item> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

template <>
struct HostThread::Kept<void> {
  template <class Work>
  explicit Kept(Work& work) {
    work();
  }
  template <class Lost>
  void lost(Lost&, const std::string&) {}
  void value() && {}
};

}  // namespace ventarw::web
