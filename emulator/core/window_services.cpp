// The two Windows user services a module calls that only the host can serve:
// the focus window (the current slot's dialog) and message boxes, which are
// recorded, traced and answered with OK at once instead of waiting for a click.
#include "emulator/core/host.h"
#include "platform/winapi.h"

extern "C" {

HWND GetFocus(void) {
  ventarw::Host* host = ventarw::Host::active();
  ventarw::Slot* slot = host ? host->current_slot() : nullptr;
  if (slot == nullptr || !slot->dialog.exists()) return nullptr;
  return reinterpret_cast<HWND>(&slot->dialog);
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  ventarw::Host* host = ventarw::Host::active();
  return host ? host->show_message(text, caption, type) : 1;
}

}  // extern "C"
