// The two Windows user services that the host serves to the module: no
// window has the focus, and a message box is answered with OK at once.
#include "platform/winapi.h"

extern "C" {

HWND GetFocus(void) { return nullptr; }

int MessageBoxA(HWND, LPCSTR, LPCSTR, UINT) { return 1; }

}  // extern "C"
