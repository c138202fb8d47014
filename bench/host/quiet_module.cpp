// A module for the benchmark only: what a slot needs to show a dialog and
// nothing more. It keeps no list of callers (its broadcasts are answered and
// forgotten), so that 10,000 slots open measure the host's own memory alone.
// `ventarw serve --plugin` loads it like any module.
#include "plugin/entry_points.h"

#include <cstring>

namespace {

// What a slot's object holds: only that it was made.
struct QuietObject {
  std::uint16_t dialogs = 0;
};

}  // namespace

extern "C" {

std::int16_t WEP(std::int16_t) { return 1; }
std::int16_t LIBMAIN(HINSTANCE, WORD, WORD, LPSTR) { return 1; }

std::uint16_t PLUGTYPE(LPSLOT slot, char* title) {
  VNSETPOINTER(slot, new QuietObject);
  VNCAPTION(slot, "Quiet");
  std::strcpy(title, "Quiet");
  return 1;
}

// A small form: a caption, a label, one edit box and the two buttons.
std::uint16_t PLUGPROCESS(LPSLOT slot) {
  auto* object = static_cast<QuietObject*>(VNGETPOINTER(slot));
  ++object->dialogs;
  VNNEWDIALOG(slot, "Quiet", 10, 10, 200, 80);
  VNITEMSTATIC(slot, 1, 5, 5, 190, 10, 0x50000000, "Your name:");
  VNITEMEDIT(slot, 2, 5, 20, 190, 13, 0x50810080);
  VNITEMBUTTON(slot, 1, 40, 50, 50, 14, 0x50010001, "OK");
  VNITEMBUTTON(slot, 2, 110, 50, 50, 14, 0x50010000, "Cancel");
  VNEXECDIALOG(slot);
  return 1;
}

void PLUGDESTROY(LPSLOT slot) { delete static_cast<QuietObject*>(VNGETPOINTER(slot)); }

std::uint16_t PLUGDIALOG(LPSLOT, std::uint16_t) { return 1; }
std::uint16_t PLUGBROADCAST(LPSLOT, std::uint8_t*, std::uint16_t) { return 1; }

std::int16_t PLUGUNIQUE(LPSLOT, const char*, char*) { return 0; }
std::uint16_t PLUGBUTTON(LPSLOT, std::uint16_t) { return 1; }
std::int16_t PLUGDATA(LPSLOT, std::int16_t, void*) { return 0; }
std::uint16_t PLUGMOUSE(LPSLOT, std::uint8_t, std::uint16_t, std::uint16_t) { return 1; }
std::uint32_t PLUGDLLSIZE(LPSLOT) { return 0; }
std::int16_t PLUGNEXTDLL(LPSLOT, char*, std::uint16_t, char*, std::uint16_t) { return 0; }
std::uint16_t PLUGDLLVERIFY(LPSLOT, std::uint32_t, VS_FIXEDFILEINFO*, char*, char*, char*, char*) { return 5; }
std::uint16_t PLUGCOMMAND(LPSLOT, std::uint8_t*, std::uint16_t) { return 2; }
void PLUGACTIVATE(LPSLOT, std::int16_t) {}
void PLUGPAINT(LPSLOT, HDC, std::int16_t, RECT*) {}
void PLUGRESIZE(LPSLOT, std::uint16_t, std::uint16_t) {}
std::uint16_t PLUGRECEIVE(LPSLOT, std::uint8_t*, std::uint16_t, std::uint32_t) { return 1; }

}  // extern "C"
