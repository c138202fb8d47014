// A host with one slot for the plug-in frame's tests, and a Plugin subclass
// that records what its event methods receive.
#pragma once

#include "plugin/entry_points.h"
#include "plugin/lifecycle.h"
#include "plugin/questionnaire.h"
#include "tests/support/host_fixture.h"

#include <sstream>
#include <string>

class SpyPlugin : public Plugin {
 public:
  SpyPlugin(LPSLOT h, std::uint16_t type) : Plugin(h), type_(type) {}
  std::uint16_t Type() override { return type_; }
  char* DLLName() override { return null_name_ ? nullptr : name_; }
  void Paint(HDC, std::int16_t, RECT& rect) override { painted_ = rect; }
  std::int16_t CorvexData(void* data, std::int16_t more) override {
    data_ = data;
    more_ = more;
    return 42;
  }
  void load_language() { MultiLingual = 1; }

  void* data_ = nullptr;
  std::int16_t more_ = 0;
  bool null_name_ = false;
  RECT painted_{-1, -1, -1, -1};

 private:
  std::uint16_t type_;
  char name_[8] = "MOD.DLL";
};

class FrameTest : public HostFixture {
 protected:
  FrameTest() {
    ventarw::UserRecord user;
    user.ID = 57;
    store.save_user(user);
    slot = &host.open_slot(57, "");
  }
  LPSLOT handle() { return slot->handle(); }
  // Runs an entry point as the host does, with the slot current and traced.
  template <class F>
  auto call(F&& f) {
    return traced(*slot, std::forward<F>(f));
  }

  ventarw::Slot* slot = nullptr;
};
