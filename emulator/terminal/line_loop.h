// One thread that drives many connections: an epoll set of their sockets,
// each connection's own clock, and a queue other threads post to (woken
// through an eventfd), so that a line costs its buffers and no thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ventarw::terminal {

// A connection as the loop sees it; every call is made on the loop's thread.
class LoopClient {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~LoopClient() = default;
  virtual int fd() const = 0;
  // EPOLLIN, EPOLLOUT: what the client waits for now.
  virtual std::uint32_t events() const = 0;
  virtual void ready(std::uint32_t events) = 0;
  // Its clock: called at wake_at() (or sooner).
  virtual void tick() = 0;
  virtual Clock::time_point wake_at() const = 0;
  // The loop is stopping: end as soon as no work of the client is out.
  virtual void stop() = 0;
  // Done: the loop takes it out and destroys it.
  virtual bool over() const = 0;
};

class LineLoop {
 public:
  LineLoop();
  // Stops, and waits for every client to end.
  ~LineLoop();
  LineLoop(const LineLoop&) = delete;
  LineLoop& operator=(const LineLoop&) = delete;

  // A listening socket: `accepted` runs on the loop's thread when it is readable.
  void listen(int fd, std::function<void()> accepted);
  void start();
  // From any thread: runs `work` on the loop's thread soon.
  void post(std::function<void()> work);
  // On the loop's thread: a new client, driven until over().
  void add(std::unique_ptr<LoopClient> client);
  // From any thread: every client is told to stop; the thread ends once all are over.
  void stop();
  void join();

 private:
  void run();
  void drain_posts();
  void update(LoopClient& client, std::uint32_t& registered);

  struct Entry {
    std::unique_ptr<LoopClient> client;
    std::uint32_t registered = 0;
  };
  int epoll_ = -1;
  int wake_ = -1;
  std::vector<std::pair<int, std::function<void()>>> listeners_;
  std::vector<Entry> clients_;  // the loop's thread alone
  std::mutex mutex_;
  std::vector<std::function<void()>> posts_;
  bool stopping_ = false;  // under the mutex
  std::thread thread_;
};

}  // namespace ventarw::terminal
