// The shared host (tests/support/host_fixture.h) with one open slot for
// user 20 (Ann Lee), for tests that call host functions as a module does.
#pragma once

#include "tests/support/host_fixture.h"

#include <string>
#include <vector>

class HostTest : public HostFixture {
 protected:
  HostTest() {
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
    std::vector<std::string> out = trace_lines();
    trace.str("");
    return out;
  }
  LPSLOT h() { return slot->handle(); }

  ventarw::Slot* slot = nullptr;
};
