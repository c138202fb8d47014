// The loop: wait for sockets, posts or the nearest clock; serve what is
// ready; then bring every client's registration up to date and take out
// those that are over. Clients are few enough (thousands) that one pass
// over them per wake-up costs less than the system calls around it.
#include "emulator/terminal/line_loop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace ventarw::terminal {

namespace {

// Serves sockets, posted work and client clocks in rounds on a single thread. Threads outside it
// hand over work with post() and ask for the end with stop(); both change shared state under
// mutex_ and write the eventfd, which ends the wait. The epoll tag tells events apart: small
// numbers are the eventfd or a listener, anything larger is a LoopClient pointer. Clients are
// erased only after the whole batch of events is served, so the pointers in that batch stay valid.
constexpr std::uint64_t kWake = 0;  // epoll's tag of the eventfd; listeners are 1 + their place
constexpr int kMostEvents = 256;
constexpr std::chrono::milliseconds kLongestSleep{1000};

}  // namespace

LineLoop::LineLoop() {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (epoll_ < 0 || wake_ < 0) throw std::runtime_error("cannot start the terminal lines' loop");
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = kWake;
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
}

LineLoop::~LineLoop() {
  stop();
  // The thread must have ended before the descriptors it waits on are closed.
  join();
  ::close(wake_);
  ::close(epoll_);
}

// The tag is the size after the push, so the first listener gets 1 and run() finds it at index 0.
// Call this before start(), since the loop reads listeners_ without the mutex.
void LineLoop::listen(int fd, std::function<void()> accepted) {
  listeners_.emplace_back(fd, std::move(accepted));
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = listeners_.size();
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
}

void LineLoop::start() {
  thread_ = std::thread([this] { run(); });
}

void LineLoop::join() {
  if (thread_.joinable()) thread_.join();
  clients_.clear();
}

void LineLoop::post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    posts_.push_back(std::move(work));
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
}

void LineLoop::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  // Empty work, posted only to wake the wait. The mutex is released first because post() takes it
  // again.
  post([] {});
}

void LineLoop::add(std::unique_ptr<LoopClient> client) {
  Entry entry{std::move(client), 0};
  epoll_event ev{};
  ev.events = entry.client->events();
  ev.data.ptr = entry.client.get();
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, entry.client->fd(), &ev);
  entry.registered = ev.events;
  {
    std::lock_guard lock(mutex_);
    // A client added after stop() but before run() notices it is told here and again there, so its
    // stop() must bear a second call. Both calls hold mutex_, so it must not post to this loop
    // from inside.
    if (stopping_) entry.client->stop();
  }
  clients_.push_back(std::move(entry));
}

void LineLoop::update(LoopClient& client, std::uint32_t& registered) {
  const std::uint32_t wanted = client.events();
  if (wanted == registered) return;
  epoll_event ev{};
  ev.events = wanted;
  ev.data.ptr = &client;
  ::epoll_ctl(epoll_, EPOLL_CTL_MOD, client.fd(), &ev);
  registered = wanted;
}

void LineLoop::drain_posts() {
  std::uint64_t count = 0;
  // Reset before the queue is taken: a post landing in between costs one needless wake-up, while
  // the other order could swallow its wake-up and leave the work waiting.
  [[maybe_unused]] const ssize_t n = ::read(wake_, &count, sizeof count);
  std::vector<std::function<void()>> posts;
  {
    std::lock_guard lock(mutex_);
    posts.swap(posts_);
  }
  // Run without the mutex, so work may itself post; that waits for a later round.
  for (auto& work : posts) work();
}

void LineLoop::run() {
  bool told_to_stop = false;
  epoll_event events[kMostEvents];
  auto next = LoopClient::Clock::now() + kLongestSleep;
  for (;;) {
    const auto now = LoopClient::Clock::now();
    // Rounded up, so 0.4 ms left sleeps 1 ms instead of spinning at 0; an overdue clock gives 0.
    const auto wait = std::clamp(std::chrono::ceil<std::chrono::milliseconds>(next - now), std::chrono::milliseconds{0},
                                 kLongestSleep);
    const int n = ::epoll_wait(epoll_, events, kMostEvents, static_cast<int>(wait.count()));
    for (int i = 0; i < n; ++i) {
      const epoll_event& ev = events[i];
      if (ev.data.u64 == kWake) {
        drain_posts();
      } else if (ev.data.u64 <= listeners_.size()) {
        listeners_[ev.data.u64 - 1].second();
      } else {
        static_cast<LoopClient*>(ev.data.ptr)->ready(ev.events);
      }
    }
    {
      std::lock_guard lock(mutex_);
      if (stopping_ && !told_to_stop) {
        told_to_stop = true;
        for (auto& [fd, accepted] : listeners_) ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
        for (Entry& entry : clients_) entry.client->stop();
      }
    }
    // A client posted to since the wait may have ended, so over() is asked after the clocks.
    const auto after = LoopClient::Clock::now();
    next = after + kLongestSleep;
    for (Entry& entry : clients_) {
      if (!entry.client->over() && entry.client->wake_at() <= after) entry.client->tick();
    }
    for (auto it = clients_.begin(); it != clients_.end();) {
      LoopClient& client = *it->client;
      if (client.over()) {
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, client.fd(), nullptr);
        it = clients_.erase(it);
        continue;
      }
      update(client, it->registered);
      next = std::min(next, client.wake_at());
      ++it;
    }
    if (told_to_stop && clients_.empty()) {
      std::lock_guard lock(mutex_);
      // Leftover posts get another round, which their eventfd write starts at once.
      if (posts_.empty()) return;
    }
  }
}

}  // namespace ventarw::terminal
