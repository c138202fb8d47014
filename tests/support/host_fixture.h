// What the tests of the host, the frame and the engine each need: a host
// over a store in memory, its clock fixed at 2026-12-22 14:05, and the trace
// of host calls in a string. The area fixtures (HostTest, FrameTest,
// EngineTest) add their slot and their own helpers on top.
#pragma once

#include "emulator/core/host.h"
#include "emulator/core/memory_store.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

class HostFixture : public ::testing::Test {
 protected:
  HostFixture() { clock.fix(ventarw::DateTime{2026, 12, 22, 14, 5, 0}); }

  // Runs `call` as the host runs an entry point: `slot` current, and the
  // host calls it makes traced (the trace emptied first).
  template <class F>
  auto traced(ventarw::Slot& slot, F&& call) {
    trace.str("");
    host.set_trace(&trace);
    ventarw::Host::CurrentSlot current(host, slot);
    auto result = call();
    host.set_trace(nullptr);
    return result;
  }
  // The trace so far, one host call per line.
  std::vector<std::string> trace_lines() const {
    std::vector<std::string> lines;
    std::istringstream in(trace.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  ventarw::MemoryStore store;
  ventarw::Clock clock;
  ventarw::Host host{store, clock};
  std::ostringstream trace;
};
