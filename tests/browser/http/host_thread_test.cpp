// The host thread's batches on their own, with a batch that only counts: the
// requests queued together run in their order, a batch ends at its bounds,
// work handed over with call() runs alone, and each caller hears its result
// only after its batch was committed (or how it was lost, when not).
#include "emulator/web/host_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using ventarw::web::HostThread;
using namespace std::chrono_literals;

// Each batch opened, what ran in it, and whether it was committed; the
// commit of batches numbered in fail_commits throws.
class Recorder final : public HostThread::Batch {
 public:
  bool open() noexcept override {
    batches.emplace_back();
    opened = true;
    return true;
  }
  void commit() override {
    opened = false;
    ++commits;
    if (std::find(fail_commits.begin(), fail_commits.end(), batches.size()) != fail_commits.end())
      throw std::runtime_error("cannot commit");
  }
  // The requests each batch ran, by number; a request or call() that ran
  // alone is a batch of its own, its number marked as -1 - number.
  std::vector<std::vector<int>> batches;
  bool opened = false;
  // Read by the callers while the host thread commits the next batch.
  std::atomic<std::size_t> commits = 0;
  std::vector<std::size_t> fail_commits;  // batch numbers, from 1
};

// What a caller was told: the request's number, the batches committed when
// its result was handed over, and why it was lost, if it was.
struct Told {
  int request = -1;
  std::size_t commits_seen = 0;
  std::string lost;
};

// Holds the host thread, queues `n` requests (and a call() where `plain`
// says) one after another, then lets the thread go.
std::vector<Told> queue_and_run(HostThread& thread, Recorder& batch, int n, const std::vector<int>& plain = {}) {
  std::promise<void> go, held;
  std::thread holder([&] {
    thread.call([&] {
      held.set_value();
      go.get_future().wait();
    });
  });
  held.get_future().wait();
  std::vector<Told> told(static_cast<std::size_t>(n));
  std::vector<std::thread> callers;
  for (int i = 0; i < n; ++i) {
    const bool alone = std::find(plain.begin(), plain.end(), i) != plain.end();
    callers.emplace_back([&, i, alone] {
      Told& t = told[static_cast<std::size_t>(i)];
      const auto work = [&, i] {
        if (batch.opened)
          batch.batches.back().push_back(i);
        else
          batch.batches.push_back({-i - 1});
        std::this_thread::sleep_for(200us);
        return i;
      };
      if (alone) {
        t.request = thread.call(work);
      } else {
        t.request = thread.request(batch, work, [&](int& r, const std::string& why) {
          t.lost = why;
          r = -r - 100;
        });
      }
      t.commits_seen = batch.commits;
    });
    while (thread.waiting() < static_cast<std::size_t>(i) + 1) std::this_thread::yield();
  }
  go.set_value();
  holder.join();
  for (std::thread& caller : callers) caller.join();
  return told;
}

TEST(HostThreadBatches, RequestsRunInTheirOrderWithinTheCountBound) {
  const struct {
    const char* id;
    std::size_t bound;
    int requests;
    std::vector<int> plain;  // handed over with call()
    std::vector<std::vector<int>> batches;
  } kCases[] = {
      {"ten by four", 4, 10, {}, {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9}}},
      {"a call in between", 8, 6, {3}, {{0, 1, 2}, {-4}, {4, 5}}},
      // A request with no other behind it runs alone, in no batch.
      {"one", 8, 1, {}, {{-1}}},
      {"bound of one", 1, 3, {}, {{0}, {1}, {-3}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id);
    HostThread thread(HostThread::Bounds{c.bound, 1h});
    Recorder batch;
    const std::vector<Told> told = queue_and_run(thread, batch, c.requests, c.plain);
    EXPECT_EQ(batch.batches, c.batches);
    for (int i = 0; i < c.requests; ++i) EXPECT_EQ(told[static_cast<std::size_t>(i)].request, i);
  }
}

// Each request takes 200 µs or more; a batch that may take requests for
// 500 µs holds at most three, however long the queue.
TEST(HostThreadBatches, ABatchStopsTakingRequestsAtItsTimeBound) {
  HostThread thread(HostThread::Bounds{1000, 500us});
  Recorder batch;
  queue_and_run(thread, batch, 40);
  ASSERT_GE(batch.batches.size(), 10u);
  std::vector<int> all;
  for (const std::vector<int>& b : batch.batches) {
    EXPECT_LE(b.size(), 3u);
    for (const int i : b) all.push_back(i < 0 ? -i - 1 : i);
  }
  ASSERT_EQ(all.size(), 40u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(all[static_cast<std::size_t>(i)], i);
}

// The second batch's commit fails: its callers hear why and get what `lost`
// made of their result; the others were told only after their commit.
TEST(HostThreadBatches, CallersHearOfTheirBatchOnlyAfterItsCommit) {
  HostThread thread(HostThread::Bounds{3, 1h});
  Recorder batch;
  batch.fail_commits = {2};
  const std::vector<Told> told = queue_and_run(thread, batch, 7);
  ASSERT_EQ(batch.batches, (std::vector<std::vector<int>>{{0, 1, 2}, {3, 4, 5}, {-7}}));
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const Told& t = told[static_cast<std::size_t>(i)];
    const std::size_t in_batch = static_cast<std::size_t>(i) / 3 + 1;
    const bool alone = i == 6;  // the last ran alone: its own change committed, nothing of the batch's
    const bool lost = in_batch == 2;
    EXPECT_EQ(t.request, lost ? -i - 100 : i);
    EXPECT_EQ(t.lost, lost ? "cannot commit" : "");
    EXPECT_GE(t.commits_seen, alone ? 2u : in_batch);
  }
}

// A full batch's callers are woken one by another after the commit, not
// all by the host thread: every one of them still hears, and hears its own
// result, and none before the commit of its batch.
TEST(HostThreadBatches, EveryCallerOfAFullBatchHearsItsOwnResultAfterTheCommit) {
  constexpr int kRequests = 45;  // a batch of 32, then one of 13: wake-ups several deep
  HostThread thread(HostThread::Bounds{32, 1h});
  Recorder batch;
  batch.fail_commits = {2};
  const std::vector<Told> told = queue_and_run(thread, batch, kRequests);
  ASSERT_EQ(batch.batches.size(), 2u);
  ASSERT_EQ(batch.batches[0].size(), 32u);
  for (int i = 0; i < kRequests; ++i) {
    SCOPED_TRACE(i);
    const Told& t = told[static_cast<std::size_t>(i)];
    const bool lost = i >= 32;
    EXPECT_EQ(t.request, lost ? -i - 100 : i);
    EXPECT_EQ(t.lost, lost ? "cannot commit" : "");
    EXPECT_GE(t.commits_seen, lost ? 2u : 1u);
  }
}

// Work handed over from the host thread itself runs at once.
TEST(HostThreadBatches, ARequestFromTheHostThreadRunsAtOnce) {
  HostThread thread;
  Recorder batch;
  const int got = thread.call([&] {
    return thread.request(
        batch, [] { return 7; }, [](int&, const std::string&) {});
  });
  EXPECT_EQ(got, 7);
  EXPECT_TRUE(batch.batches.empty());  // nothing opened: it is part of the call's own turn
}

}  // namespace
