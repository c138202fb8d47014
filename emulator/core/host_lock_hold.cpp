// The nesting every host lock shares: only the outermost hold reaches the
// provider, so that a run of entry points inside a request's hold costs no
// second take of the lock.
#include "emulator/core/host_lock.h"

namespace ventarw {

void HostLock::acquire() {
  if (depth_ > 0) {
    ++depth_;
    return;
  }
  take();
  depth_ = 1;
}

void HostLock::release() noexcept {
  if (depth_ == 0 || --depth_ > 0) return;
  give_back();
}

void HostLock::give_back_if_held() noexcept {
  if (depth_ == 0) return;
  depth_ = 0;
  give_back();
}

}  // namespace ventarw
