// Names compared without case, the table of DOS device names and the
// lookups over a name and a path, shared by every build and by the script
// checker.
#include "platform/dos_name.h"

namespace {

// Columns: the base name (COM and LPT take one digit 1-9 after it), the device.
constexpr struct {
  std::string_view base;
  bool numbered;
  DosDevice device;
} kDevices[] = {
    {"CON", false, DosDevice::Other}, {"AUX", false, DosDevice::Other}, {"PRN", false, DosDevice::Other},
    {"NUL", false, DosDevice::Null},  {"COM", true, DosDevice::Other},  {"LPT", true, DosDevice::Other},
};

}  // namespace

char dos_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool dos_is_separator(char c) { return c == '\\' || c == '/'; }

bool dos_same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (dos_upper(a[i]) != dos_upper(b[i])) return false;
  return true;
}

DosDevice dos_device_name(std::string_view name) {
  const std::string_view base = name.substr(0, name.find('.'));
  for (const auto& row : kDevices) {
    const std::size_t length = row.base.size() + (row.numbered ? 1 : 0);
    if (base.size() != length || !dos_same_name(base.substr(0, row.base.size()), row.base)) continue;
    if (!row.numbered || (base.back() >= '1' && base.back() <= '9')) return row.device;
  }
  return DosDevice::None;
}

DosDevice dos_device(std::string_view dos_name) {
  if (dos_name.size() >= 2 && dos_name[1] == ':') dos_name.remove_prefix(2);
  DosDevice last = DosDevice::None;
  std::size_t start = 0;
  while (start <= dos_name.size()) {
    std::size_t end = start;
    while (end < dos_name.size() && !dos_is_separator(dos_name[end])) ++end;
    const std::string_view name = dos_name.substr(start, end - start);
    // A device as a folder: the path leads nowhere.
    if (last != DosDevice::None && !name.empty()) return DosDevice::Other;
    if (!name.empty()) last = dos_device_name(name);
    start = end + 1;
  }
  return last;
}
