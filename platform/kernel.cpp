// Stand-ins for the Windows kernel's file handles and string helpers on
// systems that are not Windows. File names are DOS paths; a handle is the
// system's file descriptor.
#include "platform/dos_path.h"
#include "platform/text_order.h"
#include "platform/winapi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// Access modes of OpenFile's style (its two low bits) as open(2) flags.
// Columns: OpenFile access bits, open(2) flags.
constexpr struct {
  UINT access;
  int flags;
} kAccessModes[] = {
    {0, O_RDONLY},  // OF_READ
    {1, O_WRONLY},  // OF_WRITE
    {2, O_RDWR},    // OF_READWRITE
};

// System error numbers as the DOS error codes OpenFile reports in nErrCode.
// Columns: errno value, DOS error code.
constexpr struct {
  int error;
  WORD dos_code;
} kDosErrors[] = {
    {ENOENT, 2},   // file not found
    {ENOTDIR, 3},  // path not found
    {EMFILE, 4},   // too many open files
    {ENFILE, 4},   // too many open files
    {EACCES, 5},   // access denied
    {EPERM, 5},    // access denied
    {EISDIR, 5},   // access denied
    {EROFS, 19},   // write protected
};

int access_flags(UINT style) {
  for (const auto& row : kAccessModes)
    if (row.access == (style & 3u)) return row.flags;
  return -1;
}

WORD dos_error(int error) {
  for (const auto& row : kDosErrors)
    if (row.error == error) return row.dos_code;
  return 31;  // general failure
}

}  // namespace

extern "C" {

// The OFSTRUCT's name is the native path of the file, as Windows gives the
// full path of the file it found; the file itself is opened by its DOS name,
// beneath its drive.
HFILE OpenFile(LPCSTR name, OFSTRUCT* info, UINT style) {
  if (info != nullptr) {
    const std::string path = name != nullptr ? dos_native_path(name) : std::string();
    std::memset(info, 0, sizeof *info);
    info->cBytes = static_cast<BYTE>(sizeof *info);
    info->fFixedDisk = 1;
    const std::size_t n = std::min(path.size(), sizeof info->szPathName - 1);
    std::memcpy(info->szPathName, path.data(), n);
    info->szPathName[n] = '\0';
  }
  const int flags = access_flags(style);
  int error = ENOENT;
  int fd = -1;
  if (flags >= 0 && name != nullptr) {
    fd = dos_open(name, flags);
    error = errno;
    struct stat status;
    if (fd >= 0 && fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
      close(fd);  // DOS opens no folder as a file
      fd = -1;
      error = EISDIR;
    }
  }
  if (fd < 0) {
    if (info != nullptr) info->nErrCode = dos_error(error);
    return HFILE_ERROR;
  }
  return static_cast<HFILE>(fd);
}

// The position comes back in 32 bits as the Windows call gives it: from 2 GiB
// to 4 GiB its LONG is negative and its DWORD the position (a module that
// takes the size as unsigned reads it right); a position past 4 GiB fails.
LONG _llseek(HFILE file, LONG offset, int origin) {
  const off_t position = lseek(file, offset, origin);
  if (position < 0 || position > off_t{0xffffffff}) return HFILE_ERROR;
  return static_cast<LONG>(static_cast<std::uint32_t>(position));
}

HFILE _lclose(HFILE file) { return close(file) == 0 ? 0 : HFILE_ERROR; }

// Segments do not move on this system; there is nothing to unlock.
BOOL UnlockSegment(UINT /*segment*/) { return 1; }

LPSTR lstrcpyA(LPSTR dest, LPCSTR src) {
  if (dest == nullptr || src == nullptr) return nullptr;
  return std::strcpy(dest, src);
}

// The order of the Windows call for code page 1252 (text_order.cpp): the host
// sorts its list boxes by it and the module tests list files against it, as
// on Windows. A null text sorts before all others.
int lstrcmpiA(LPCSTR a, LPCSTR b) {
  if (a == nullptr || b == nullptr) return (a != nullptr) - (b != nullptr);
  return compare_text_1252(std::string_view(a), std::string_view(b));
}

}  // extern "C"
