// The module's exported entry points, one list: ordinal, export name, result
// and arguments. The declarations below, the host's loader and the Windows
// module-definition file all come from it.
#pragma once

#include "host/ventarw.h"
#include "platform/winapi.h"

#include <cstdint>

// clang-format off
// Columns: ordinal, export name, result type, then the argument types.
#define BRENVIK_ENTRY_POINTS(X) \
  X(1,  WEP,           std::int16_t,  std::int16_t) \
  X(2,  LIBMAIN,       std::int16_t,  HINSTANCE, WORD, WORD, LPSTR) \
  X(3,  PLUGTYPE,      std::uint16_t, LPSLOT, char*) \
  X(4,  PLUGPROCESS,   std::uint16_t, LPSLOT) \
  X(5,  PLUGDESTROY,   void,          LPSLOT) \
  X(6,  PLUGUNIQUE,    std::int16_t,  LPSLOT, const char*, char*) \
  X(7,  PLUGDIALOG,    std::uint16_t, LPSLOT, std::uint16_t) \
  X(8,  PLUGBUTTON,    std::uint16_t, LPSLOT, std::uint16_t) \
  X(9,  PLUGDATA,      std::int16_t,  LPSLOT, std::int16_t, void*) \
  X(10, PLUGMOUSE,     std::uint16_t, LPSLOT, std::uint8_t, std::uint16_t, std::uint16_t) \
  X(11, PLUGDLLSIZE,   std::uint32_t, LPSLOT) \
  X(12, PLUGNEXTDLL,   std::int16_t,  LPSLOT, char*, std::uint16_t, char*, std::uint16_t) \
  X(13, PLUGDLLVERIFY, std::uint16_t, LPSLOT, std::uint32_t, VS_FIXEDFILEINFO*, char*, char*, char*, char*) \
  X(14, PLUGCOMMAND,   std::uint16_t, LPSLOT, std::uint8_t*, std::uint16_t) \
  X(15, PLUGBROADCAST, std::uint16_t, LPSLOT, std::uint8_t*, std::uint16_t) \
  X(16, PLUGACTIVATE,  void,          LPSLOT, std::int16_t) \
  X(17, PLUGPAINT,     void,          LPSLOT, HDC, std::int16_t, RECT*) \
  X(18, PLUGRESIZE,    void,          LPSLOT, std::uint16_t, std::uint16_t) \
  X(19, PLUGRECEIVE,   std::uint16_t, LPSLOT, std::uint8_t*, std::uint16_t, std::uint32_t)
// clang-format on

#if defined(BRENVIK_MODULE) && !defined(_WIN32)
#define BRENVIK_EXPORT __attribute__((visibility("default")))
#else
#define BRENVIK_EXPORT
#endif

#define BRENVIK_DECLARE_ENTRY(ordinal, name, result, ...) BRENVIK_EXPORT result VN_CALL name(__VA_ARGS__);
extern "C" {
BRENVIK_ENTRY_POINTS(BRENVIK_DECLARE_ENTRY)
}
#undef BRENVIK_DECLARE_ENTRY

// Function pointer types of the entry points, for hosts that look them up:
// brenvik::entry::PLUGTYPE_fn and so on.
namespace brenvik::entry {
#define BRENVIK_ENTRY_TYPE(ordinal, name, result, ...) using name##_fn = result(VN_CALL*)(__VA_ARGS__);
BRENVIK_ENTRY_POINTS(BRENVIK_ENTRY_TYPE)
#undef BRENVIK_ENTRY_TYPE
}  // namespace brenvik::entry
