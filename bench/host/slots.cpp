// Sessions are opened by a few callers at once; the first refusal or the
// time limit stops them all, and the figures are taken at whatever count
// was reached (the page says which). At each mark the opening pauses for a
// batch of sessions opened and closed one at a time, which leaves the count
// where it was.
#include "slots.h"

#include "bench/load/web_caller.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Enough for a steady median on a machine others share.
constexpr unsigned kBatch = 101;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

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

double median_of(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One session at a time: the first visit timed (the slot opened and run to
// its dialog), the dialog page fetched for the form's token, the sign-out timed.
bool open_close_batch(int port, SlotMark& mark) {
  std::vector<double> opens, closes;
  for (unsigned i = 0; i < kBatch; ++i) {
    ventarw::web::load::Caller c(port);
    const auto open_start = Clock::now();
    auto home = c.get("/");
    if (!home || home->status != 303) return false;
    opens.push_back(ms_since(open_start));
    auto dialog = c.get("/dialog");
    if (!dialog || dialog->status != 200) return false;
    const std::string token = ventarw::web::load::hidden(dialog->body, "token");
    const auto close_start = Clock::now();
    auto out = c.post("/signout", {{"token", token}});
    if (!out || (out->status != 303 && out->status != 200)) return false;
    closes.push_back(ms_since(close_start));
  }
  mark.open_ms = median_of(opens);
  mark.close_ms = median_of(closes);
  return true;
}

// The figures once the server has finished what the last request started.
Resident settled(pid_t pid) {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return resident_of(pid);
}

}  // namespace

unsigned open_close_sessions() { return kBatch; }

SlotMemory measure_slots(const ventarw::web::load::ServeProcess& server, unsigned wanted, double seconds,
                         unsigned concurrency, const std::vector<unsigned>& marks) {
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
  std::vector<unsigned> stops;
  for (const unsigned mark : marks)
    if (mark <= wanted && (stops.empty() || mark > stops.back())) stops.push_back(mark);
  if (stops.empty() || stops.back() != wanted) stops.push_back(wanted);
  std::atomic<unsigned> next{1};
  for (const unsigned stop : stops) {
    std::vector<std::thread> callers;
    for (unsigned c = 0; c < concurrency; ++c)
      callers.emplace_back([&] {
        while (refused == 0 && Clock::now() < deadline) {
          const unsigned n = next++;
          if (n >= stop) {
            --next;
            break;
          }
          const int status = hold_slot(server.port);
          if (status == 0)
            ++opened;
          else
            refused = status;
        }
      });
    for (std::thread& t : callers) t.join();
    if (opened < stop) break;
    if (std::find(marks.begin(), marks.end(), stop) == marks.end()) continue;
    SlotMark mark;
    mark.slots = stop;
    mark.resident = settled(server.pid);
    if (open_close_batch(server.port, mark)) m.marks.push_back(mark);
  }
  m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  m.opened = opened;
  m.refused_status = refused;
  m.many = settled(server.pid);
  return m;
}
