// Which host the exported functions serve: the one whose entry point runs on
// the calling thread, else the newest made on that thread; hosts ended in any
// order leave no dead one behind, and two hosts on two threads (two servers
// in one process) each serve their own thread.
#include "emulator/core/host.h"
#include "emulator/core/memory_store.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

namespace {

using ventarw::Clock;
using ventarw::Host;
using ventarw::MemoryStore;

TEST(ActiveHost, HostsEndedInAnyOrderLeaveNoDeadOne) {
  MemoryStore store;
  Clock clock;
  auto first = std::make_unique<Host>(store, clock);
  auto second = std::make_unique<Host>(store, clock);
  EXPECT_EQ(Host::active(), second.get());
  Host* const left = second.get();
  first.reset();
  EXPECT_EQ(Host::active(), left);
  second.reset();
  EXPECT_EQ(Host::active(), nullptr);
}

TEST(ActiveHost, AnEntryPointsHostIsServedOverANewerOne) {
  MemoryStore store;
  Clock clock;
  Host older(store, clock);
  ventarw::Slot& slot = older.open_slot(1, "");
  Host newer(store, clock);
  EXPECT_EQ(Host::active(), &newer);
  {
    Host::CurrentSlot running(older, slot);
    EXPECT_EQ(Host::active(), &older);
  }
  EXPECT_EQ(Host::active(), &newer);
}

TEST(ActiveHost, EachThreadIsServedByItsOwnHost) {
  MemoryStore store;
  Clock clock;
  Host here(store, clock);
  std::promise<Host*> made;
  std::promise<void> checked;
  Host* seen_there = nullptr;
  std::thread other([&] {
    MemoryStore own_store;
    Clock own_clock;
    Host there(own_store, own_clock);
    seen_there = Host::active();
    made.set_value(&there);
    checked.get_future().wait();  // the other host lives while this thread looks
  });
  Host* const there = made.get_future().get();
  EXPECT_EQ(Host::active(), &here) << "a newer host on another thread took this thread's calls";
  checked.set_value();
  other.join();
  EXPECT_EQ(seen_there, there);
}

}  // namespace
