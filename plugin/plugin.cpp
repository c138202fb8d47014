// Plugin's defaults that do real work: the module file's size, the version
// check of a module file, and the connection list kept from broadcasts.
#include "plugin/plugin.h"

#include <cstring>
#include <vector>

namespace {

char kEmptyName[] = "";

// Copies src into a host buffer of `size` bytes, cut so that it always fits.
void copy_text(char* dest, const char* src, std::size_t size) {
  std::size_t n = std::strlen(src);
  if (n >= size) n = size - 1;
  std::memcpy(dest, src, n);
  dest[n] = '\0';
}

// The string of a version block's string table, or "" when it has none.
const char* version_string(const void* block, const char* key, const char* name) {
  char path[64];
  wsprintf(path, "\\StringFileInfo\\%s\\%s", key, name);
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValue(block, path, &value, &length) || value == nullptr || length == 0) return "";
  return static_cast<const char*>(value);
}

}  // namespace

Plugin::Plugin(LPSLOT h) : MultiLingual(0), SlotH(h) {}

Plugin::~Plugin() {
  if (MultiLingual != 0) VnFreeLangLibrary();
  ConnectList.clear();
}

char* Plugin::DLLName() { return kEmptyName; }
char* Plugin::DestName() { return kEmptyName; }

std::uint32_t Plugin::DLLSize() {
  OFSTRUCT scratch;
  HFILE file = OpenFile(DLLName(), &scratch, OF_READ);
  if (file < 0) return 0;
  LONG size = _llseek(file, 0, 2);
  _lclose(file);
  return static_cast<std::uint32_t>(size);
}

std::uint16_t Plugin::CheckDLL(std::uint32_t curOS, VS_FIXEDFILEINFO* info, char* company, char* intern, char* ver,
                               char* descript) {
  if (curOS != 1) return 5;
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSize(DLLName(), &handle);
  if (size == 0) return 1;
  std::vector<std::uint8_t> block(size);
  if (!GetFileVersionInfo(DLLName(), handle, size, block.data())) return 1;

  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValue(block.data(), "\\", &value, &length) || value == nullptr || length < sizeof(VS_FIXEDFILEINFO))
    return 1;  // no fixed information: nothing to compare against
  VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, value, sizeof fixed);

  // Without a translation entry there are no strings to read: no usable
  // version information, and the caller's buffers stay as they were.
  if (!VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &value, &length) || value == nullptr || length < 4)
    return 1;
  const auto* translation = static_cast<const std::uint8_t*>(value);
  char key[16];
  wsprintf(key, "%04x%04x", translation[0] | translation[1] << 8, translation[2] | translation[3] << 8);

  std::uint16_t result;
  if (info == nullptr) {
    result = 1;
  } else if (lstrcmpi(version_string(block.data(), key, "CompanyName"), company) != 0) {
    result = 7;
  } else if (info->dwFileVersionMS < fixed.dwFileVersionMS) {
    result = 3;
  } else if ((info->dwFileVersionMS >> 16) > (fixed.dwFileVersionMS >> 16)) {
    result = 4;
  } else if (info->dwFileVersionLS < fixed.dwFileVersionLS) {
    result = 2;
  } else {
    result = 0;
  }

  copy_text(company, version_string(block.data(), key, "CompanyName"), VN_VERIFY_TEXT_SIZE);
  copy_text(ver, version_string(block.data(), key, "FileVersion"), VN_VERIFY_TEXT_SIZE);
  copy_text(descript, version_string(block.data(), key, "FileDescription"), VN_VERIFY_TEXT_SIZE);
  copy_text(intern, version_string(block.data(), key, "InternalName"), VN_VERIFY_TEXT_SIZE);
  return result;
}

// Broadcasts: the kind byte, then the kind's layout. Nothing is read past
// `len`: a record that does not fit in the message is not read.
std::uint16_t Plugin::Broadcast(std::uint8_t* data, std::uint16_t len) {
  if (data == nullptr || len == 0) return 1;
  const std::uint8_t* rest = data + 1;
  const auto left = static_cast<std::uint16_t>(len - 1);
  switch (data[0]) {
    case 1:
      _broadAllHere(rest, left);
      break;
    case 2:
      _broadEnter(rest, left);
      break;
    case 3:
      _broadLeave(rest, left);
      break;
    default:
      break;
  }
  return 1;
}

void Plugin::_broadAllHere(const std::uint8_t* data, std::uint16_t left) {
  if (left < 2) return;
  const unsigned count = data[0] | data[1] << 8;
  data += 2;
  left = static_cast<std::uint16_t>(left - 2);
  for (unsigned i = 0; i < count && left >= sizeof(tagVnBroadEnter); ++i) {
    ConnectList.add_front(read_broad_enter(data));
    data += sizeof(tagVnBroadEnter);
    left = static_cast<std::uint16_t>(left - sizeof(tagVnBroadEnter));
  }
}

void Plugin::_broadEnter(const std::uint8_t* data, std::uint16_t left) {
  if (left < sizeof(tagVnBroadEnter)) return;
  const tagVnBroadEnter record = read_broad_enter(data);
  const bool own_user =
      VnSlot() == static_cast<std::uint16_t>(record.Slot) && VnGetUserID() == static_cast<std::uint32_t>(record.UserID);
  if (!own_user) ConnectList.add_front(record);
}

void Plugin::_broadLeave(const std::uint8_t* data, std::uint16_t left) {
  if (left < 4) return;
  ConnectList.remove_first(read_le32(data));
}
