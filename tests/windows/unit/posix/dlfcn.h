// dlsym over the running program's own exports, for the unit tests that ask
// whether the program exports every host function: on Windows the answer is
// the program's export table (the Windows test programs export the host API
// as VENTARW.EXE does).
#pragma once

#include "platform/winapi.h"

#define RTLD_DEFAULT nullptr

inline void* dlsym(void* library, const char* name) {
  HMODULE module = library == RTLD_DEFAULT ? GetModuleHandleA(nullptr) : static_cast<HMODULE>(library);
  return reinterpret_cast<void*>(GetProcAddress(module, name));
}
