// Sessions are opened by a few callers at once; the first refusal or the
// time limit stops them all, and the figures are taken at whatever count
// was reached (the page says which).
#include "slots.h"

#include "emulator/web/tools/web_caller.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A session whose dialog page was shown once; 0 when it opened, else the
// status that refused it (-1: no answer at all).
int hold_slot(int port) {
  ventarw::web::load::Caller c(port);
  auto home = c.get("/");
  if (!home) return -1;
  if (home->status != 303) return home->status;
  auto dialog = c.get("/dialog");
  if (!dialog) return -1;
  return dialog->status == 200 ? 0 : dialog->status;
}

// The figures once the server has finished what the last request started.
Resident settled(pid_t pid) {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return resident_of(pid);
}

}  // namespace

SlotMemory measure_slots(const ventarw::web::load::ServeProcess& server, unsigned wanted, double seconds,
                         unsigned concurrency) {
  SlotMemory m;
  m.wanted = wanted;
  m.idle = settled(server.pid);
  if (hold_slot(server.port) != 0) return m;
  m.opened = 1;
  m.one = settled(server.pid);

  std::atomic<unsigned> opened{1};
  std::atomic<int> refused{0};
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::vector<std::thread> callers;
  std::atomic<unsigned> next{1};
  for (unsigned c = 0; c < concurrency; ++c)
    callers.emplace_back([&] {
      while (refused == 0 && Clock::now() < deadline && next++ < wanted) {
        const int status = hold_slot(server.port);
        if (status == 0)
          ++opened;
        else
          refused = status;
      }
    });
  for (std::thread& t : callers) t.join();
  m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  m.opened = opened;
  m.refused_status = refused;
  m.many = settled(server.pid);
  return m;
}
