// A host with an in-memory store, a fixed clock, its trace in a string, and
// one open slot for user 20 (Ann Lee), for tests that call host functions as
// a module does.
#pragma once

#include "emulator/core/host.h"
#include "emulator/core/memory_store.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

class HostTest : public ::testing::Test {
 protected:
  HostTest() {
    clock.fix(ventarw::DateTime{2026, 12, 22, 14, 5, 0});
    ventarw::UserRecord ann;
    ann.ID = 20;
    ann.FIRST = "Ann";
    ann.LAST = "Lee";
    ann.HANDLE = "annie";
    ann.BALANCE = 100;
    store.save_user(ann);
    slot = &host.open_slot(20, "a.dlg,a.res");
  }

  void trace_on() { host.set_trace(&trace); }
  // The trace so far, one entry per line; the trace is emptied.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    std::istringstream in(trace.str());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    trace.str("");
    return out;
  }
  LPSLOT h() { return slot->handle(); }

  ventarw::MemoryStore store;
  ventarw::Clock clock;
  ventarw::Host host{store, clock};
  std::ostringstream trace;
  ventarw::Slot* slot = nullptr;
};
