// Message boxes on Windows come from user32, not from the host, so the host
// watches for them: a hook on the host thread sees each box as it becomes
// active, hands its caption and text to the active host (recorded, traced,
// shown to the sink, as on other systems) and presses the button the host
// answers with, so that no box waits for a click that never comes.
#include "emulator/core/host.h"
#include "platform/winapi.h"

#include <cstdint>
#include <string>

namespace {

// The button sets a message box can have, and the type that asks for each.
// Columns: type, buttons (0 ends the set). The icon is not recovered.
struct ButtonSet {
  std::uint32_t type;
  int buttons[4];
};
constexpr ButtonSet kButtonSets[] = {
    // clang-format off
    {MB_OK,               {IDOK, 0}},
    {MB_OKCANCEL,         {IDOK, IDCANCEL, 0}},
    {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE, 0}},
    {MB_YESNOCANCEL,      {IDYES, IDNO, IDCANCEL, 0}},
    {MB_YESNO,            {IDYES, IDNO, 0}},
    {MB_RETRYCANCEL,      {IDRETRY, IDCANCEL, 0}},
    // clang-format on
};

// A message box's text is the static control with this identifier.
constexpr int kTextId = 0xFFFF;
constexpr const char kSeenProperty[] = "ventarw.message.seen";

bool has_button(HWND box, int id) { return GetDlgItem(box, id) != nullptr; }

bool has_exactly(HWND box, const ButtonSet& set) {
  int count = 0;
  for (const int id : set.buttons) {
    if (id == 0) break;
    if (!has_button(box, id)) return false;
    ++count;
  }
  for (const int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO})
    if (has_button(box, id)) --count;
  return count == 0;
}

std::uint32_t type_of(HWND box) {
  for (const ButtonSet& set : kButtonSets)
    if (has_exactly(box, set)) return set.type;
  return MB_OK;
}

std::string window_text(HWND window) {
  char text[1024] = "";
  const int length = GetWindowTextA(window, text, sizeof text);
  return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

bool is_message_box(HWND window) {
  char name[16] = "";
  GetClassNameA(window, name, sizeof name);
  return std::string(name) == "#32770" && GetDlgItem(window, kTextId) != nullptr;
}

// The button to press: the host's answer when the box has it, else the box's
// own way out (Cancel, or its only button).
int button_for(HWND box, int answer) {
  for (const int id : {answer, IDCANCEL, IDOK, IDNO, IDABORT})
    if (has_button(box, id)) return id;
  return IDOK;
}

HHOOK g_hook = nullptr;

LRESULT CALLBACK watch(int code, WPARAM wparam, LPARAM lparam) {
  HWND box = reinterpret_cast<HWND>(wparam);
  if (code == HCBT_ACTIVATE && is_message_box(box) && GetPropA(box, kSeenProperty) == nullptr) {
    SetPropA(box, kSeenProperty, box);
    const std::string caption = window_text(box);
    const std::string text = window_text(GetDlgItem(box, kTextId));
    ventarw::Host* host = ventarw::Host::active();
    const int answer = host ? host->show_message(text.c_str(), caption.c_str(), type_of(box)) : IDOK;
    const int button = button_for(box, answer);
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
  }
  return CallNextHookEx(g_hook, code, wparam, lparam);
}

// Entry points run on the thread that starts the program; the hook watches it
// from before main on.
const bool g_watching = [] {
  g_hook = SetWindowsHookExA(WH_CBT, watch, nullptr, GetCurrentThreadId());
  return g_hook != nullptr;
}();

}  // namespace
