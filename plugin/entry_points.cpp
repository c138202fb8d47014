// The exported entry points. PLUGTYPE creates the slot's object; every other
// entry point finds it again through the host and forwards to its virtual
// method. When the host hands back no object, the answer is Plugin's default.
#include "plugin/entry_points.h"

#include "plugin/lifecycle.h"
#include "plugin/questionnaire.h"

#include <cstring>
#include <new>

namespace {

Plugin* object_of(LPSLOT slot) { return static_cast<Plugin*>(VNGETPOINTER(slot)); }

template <class R, class F>
R forward(LPSLOT slot, R fallback, F&& call) {
  Plugin* p = object_of(slot);
  return p ? call(*p) : fallback;
}

template <class F>
void forward_void(LPSLOT slot, F&& call) {
  if (Plugin* p = object_of(slot)) call(*p);
}

// Copies src into the host's title buffer at offset `at`, cut to fit; gives
// the offset just past the terminating zero.
std::size_t put_title(char* title, std::size_t at, const char* src) {
  std::size_t n = std::strlen(src);
  if (at + n >= VN_TITLE_SIZE) n = VN_TITLE_SIZE - 1 - at;
  std::memcpy(title + at, src, n);
  title[at + n] = '\0';
  return at + n + 1;
}

}  // namespace

std::uint16_t start_object(Plugin* object, LPSLOT slot, char* title) {
  if (object == nullptr) return 0;
  const std::uint16_t t = object->Type();
  if ((t & 0x0FFF) == 3) {
    const char* name = object->DLLName();
    const std::size_t args_at = put_title(title, 0, name ? name : "");
    char args[VN_TITLE_SIZE] = "";
    object->DLLArgs(args);
    args[VN_TITLE_SIZE - 1] = '\0';
    if (args_at < VN_TITLE_SIZE) put_title(title, args_at, args);
  } else {
    const char* text = object->Title();
    put_title(title, 0, text ? text : "");
  }
  object->InitLanguage();
  VNSETPOINTER(slot, object);
  return t;
}

extern "C" {

std::int16_t VN_CALL WEP(std::int16_t) { return 1; }

std::int16_t VN_CALL LIBMAIN(HINSTANCE, WORD, WORD wHeapSize, LPSTR) {
  if (wHeapSize > 0) UnlockSegment(static_cast<UINT>(-1));
  return 1;
}

std::uint16_t VN_CALL PLUGTYPE(LPSLOT SlotH, char* title) {
  return start_object(new (std::nothrow) Questionnaire(SlotH), SlotH, title);
}

std::uint16_t VN_CALL PLUGPROCESS(LPSLOT SlotH) {
  return forward(SlotH, std::uint16_t{0}, [](Plugin& p) { return p.Process(); });
}

void VN_CALL PLUGDESTROY(LPSLOT SlotH) { delete object_of(SlotH); }

std::int16_t VN_CALL PLUGUNIQUE(LPSLOT, const char*, char*) { return 0; }

std::uint16_t VN_CALL PLUGDIALOG(LPSLOT SlotH, std::uint16_t result) {
  return forward(SlotH, std::uint16_t{2}, [&](Plugin& p) { return p.Dialog(result); });
}

std::uint16_t VN_CALL PLUGBUTTON(LPSLOT SlotH, std::uint16_t id) {
  return forward(SlotH, std::uint16_t{1}, [&](Plugin& p) { return p.Button(id); });
}

std::int16_t VN_CALL PLUGDATA(LPSLOT SlotH, std::int16_t more, void* data) {
  return forward(SlotH, std::int16_t{0}, [&](Plugin& p) { return p.CorvexData(data, more); });
}

std::uint16_t VN_CALL PLUGMOUSE(LPSLOT SlotH, std::uint8_t code, std::uint16_t x, std::uint16_t y) {
  return forward(SlotH, std::uint16_t{1}, [&](Plugin& p) { return p.Mouse(code, x, y); });
}

std::uint32_t VN_CALL PLUGDLLSIZE(LPSLOT SlotH) {
  return forward(SlotH, std::uint32_t{0}, [](Plugin& p) { return p.DLLSize(); });
}

std::int16_t VN_CALL PLUGNEXTDLL(LPSLOT SlotH, char* name, std::uint16_t limit, char* dest, std::uint16_t dlim) {
  return forward(SlotH, std::int16_t{0}, [&](Plugin& p) { return p.NextDLL(name, limit, dest, dlim); });
}

// Without an object the default module name is empty: no version information.
std::uint16_t VN_CALL PLUGDLLVERIFY(LPSLOT SlotH, std::uint32_t curOS, VS_FIXEDFILEINFO* info, char* company,
                                    char* intern, char* ver, char* descript) {
  return forward(SlotH, std::uint16_t(curOS != 1 ? 5 : 1),
                 [&](Plugin& p) { return p.CheckDLL(curOS, info, company, intern, ver, descript); });
}

std::uint16_t VN_CALL PLUGCOMMAND(LPSLOT SlotH, std::uint8_t* cmd, std::uint16_t len) {
  return forward(SlotH, std::uint16_t{2}, [&](Plugin& p) { return p.Command(cmd, len); });
}

std::uint16_t VN_CALL PLUGBROADCAST(LPSLOT SlotH, std::uint8_t* data, std::uint16_t len) {
  return forward(SlotH, std::uint16_t{1}, [&](Plugin& p) { return p.Broadcast(data, len); });
}

void VN_CALL PLUGACTIVATE(LPSLOT SlotH, std::int16_t active) {
  forward_void(SlotH, [&](Plugin& p) { p.Activate(active); });
}

// A host that names no rectangle asks for nothing in particular: the object
// gets an empty one rather than a reference to nothing.
void VN_CALL PLUGPAINT(LPSLOT SlotH, HDC dc, std::int16_t erase, RECT* rect) {
  forward_void(SlotH, [&](Plugin& p) {
    RECT none{};
    p.Paint(dc, erase, rect ? *rect : none);
  });
}

void VN_CALL PLUGRESIZE(LPSLOT SlotH, std::uint16_t width, std::uint16_t height) {
  forward_void(SlotH, [&](Plugin& p) { p.Resize(width, height); });
}

std::uint16_t VN_CALL PLUGRECEIVE(LPSLOT SlotH, std::uint8_t* data, std::uint16_t len, std::uint32_t sender) {
  return forward(SlotH, std::uint16_t{1}, [&](Plugin& p) { return p.Receive(data, len, sender); });
}

}  // extern "C"
