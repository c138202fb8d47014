// A few threads that make the lines' blocking calls (a sign-in, the host
// thread's requests, a session's lock) so that no event loop waits: a loop
// gives work here, and the work posts its outcome back to the loop.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ventarw::terminal {

class HandOver {
 public:
  explicit HandOver(unsigned threads);
  // Runs what is queued, then ends the threads.
  ~HandOver();
  HandOver(const HandOver&) = delete;
  HandOver& operator=(const HandOver&) = delete;

  void give(std::function<void()> work);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace ventarw::terminal
