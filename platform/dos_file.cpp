// Files by DOS name: opening, the folder test and the replacement of a file
// in one step. Elsewhere than on Windows every name is opened beneath its
// drive's root (dos_resolve.h); on Windows the system reads DOS names itself,
// and only the device names are ours to refuse.
#include "platform/dos_path.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <string>

#if defined(_WIN32)
#include "platform/winapi.h"

#include <io.h>
#include <process.h>
#else
#include "platform/dos_resolve.h"

#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
int process_id() { return _getpid(); }
#else
int process_id() { return static_cast<int>(getpid()); }
#endif

// Siblings of one process get a number each; with the process id it makes
// their names unique among the processes sharing a folder.
std::atomic<unsigned> g_siblings{0};

std::string sibling_name(const std::string& name) {
  // Short enough for any file system's name limit, whatever the file's name.
  return "~" + name.substr(0, 64) + "." + std::to_string(process_id()) + "." + std::to_string(++g_siblings);
}

}  // namespace

#if defined(_WIN32)

int dos_open(const char* dos_name, int flags, mode_t mode) {
  if (dos_name == nullptr || dos_device(dos_name) == DosDevice::Other) {
    errno = EACCES;
    return -1;
  }
  const std::string path = dos_native_path(dos_name);
  return _open(path.c_str(), flags | _O_BINARY | _O_NOINHERIT, (mode & 0222) != 0 ? _S_IREAD | _S_IWRITE : _S_IREAD);
}

bool dos_is_folder(const char* dos_name) {
  if (dos_name == nullptr || dos_device(dos_name) != DosDevice::None) return false;
  const DWORD attributes = GetFileAttributesA(dos_native_path(dos_name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

DosReplacement::Way DosReplacement::begin(const char* dos_name) {
  discard();
  if (dos_name == nullptr) return Way::Refused;
  switch (dos_device(dos_name)) {
    case DosDevice::None:
      break;
    case DosDevice::Null:
      return Way::InPlace;
    case DosDevice::Other:
      return Way::Refused;
  }
  target_ = dos_native_path(dos_name);
  const DWORD attributes = GetFileAttributesA(target_.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Way::Refused;
    // A file this process may not write keeps its contents.
    const int probe = _open(target_.c_str(), _O_WRONLY | _O_BINARY);
    if (probe < 0) return Way::Refused;
    _close(probe);
  }
  const std::size_t cut = target_.find_last_of("\\/:");
  const std::string folder = cut == std::string::npos ? std::string() : target_.substr(0, cut + 1);
  const std::string sibling = folder + sibling_name(target_.substr(folder.size()));
  fd_ = _open(sibling.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd_ < 0) return Way::Refused;
  sibling_ = sibling;
  return Way::Sibling;
}

bool DosReplacement::commit() {
  if (sibling_.empty()) return false;
  fd_ = -1;
  const bool moved = MoveFileExA(sibling_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  if (!moved) DeleteFileA(sibling_.c_str());
  sibling_.clear();
  return moved;
}

void DosReplacement::discard() {
  fd_ = -1;
  if (!sibling_.empty()) DeleteFileA(sibling_.c_str());
  sibling_.clear();
}

#else

int dos_open(const char* dos_name, int flags, mode_t mode) {
  DosLocation where;
  if (!dos_locate(dos_name, where, DosLookup::AsWritten)) return -1;
  if (where.device == DosDevice::Null) return open("/dev/null", (flags & ~(O_CREAT | O_EXCL)) | O_CLOEXEC);
  // Scripts mostly name files in their own case: a name that opens as
  // written is what the lookup would find (the exact name comes first), so
  // the lookup runs only when it does not. A file is created only once the
  // lookup has found no other case of its name.
  if ((flags & O_EXCL) == 0) {
    const int fd = dos_open_below(where.root, where.below, flags & ~O_CREAT, mode);
    if (fd >= 0 || errno != ENOENT) return fd;
  }
  dos_look_up_case(where);
  return dos_open_below(where.root, where.below, flags, mode);
}

bool dos_is_folder(const char* dos_name) {
  const int fd = dos_open(dos_name, O_PATH | O_DIRECTORY);
  if (fd < 0) return false;
  close(fd);
  return true;
}

DosReplacement::Way DosReplacement::begin(const char* dos_name) {
  discard();
  DosLocation where;
  if (!dos_locate(dos_name, where, DosLookup::AnyCase)) return Way::Refused;
  if (where.device == DosDevice::Null) return Way::InPlace;
  if (where.below.empty()) return Way::Refused;  // the drive's root itself
  const std::size_t slash = where.below.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : where.below.substr(0, slash);
  name_ = slash == std::string::npos ? where.below : where.below.substr(slash + 1);
  folder_ = dos_open_below(where.root, folder, O_PATH | O_DIRECTORY, 0);
  if (folder_ < 0) return Way::Refused;

  struct stat old {};
  const bool exists = fstatat(folder_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists) {
    // A link is rewritten through the link, in place: renaming over it would
    // put a file where the link was, and a link that leads out of the drive
    // is refused when it is opened. A device cannot be replaced by a file.
    if (S_ISLNK(old.st_mode) || (!S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode))) return Way::InPlace;
    if (S_ISDIR(old.st_mode)) return Way::Refused;
    // A file this process may not write keeps its contents, as an in-place
    // rewrite would have kept them.
    const int probe = openat(folder_, name_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) return Way::Refused;
    close(probe);
  }
  const std::string sibling = sibling_name(name_);
  fd_ = openat(folder_, sibling.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, exists ? 0600 : 0666);
  if (fd_ < 0) return Way::Refused;
  sibling_ = sibling;
  if (exists) {
    // The new file takes the old one's permission bits and, where this
    // process may give them, its owner and group.
    if (fchmod(fd_, old.st_mode & 07777) != 0) {
      // Without its bits the file would change what others may do with it.
      close(fd_);
      discard();
      return Way::Refused;
    }
    struct stat made {};
    if (fstat(fd_, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid))
      (void)!fchown(fd_, old.st_uid, old.st_gid);
  }
  return Way::Sibling;
}

bool DosReplacement::commit() {
  if (sibling_.empty()) return false;
  fd_ = -1;
  const bool moved = renameat(folder_, sibling_.c_str(), folder_, name_.c_str()) == 0;
  if (!moved) unlinkat(folder_, sibling_.c_str(), 0);
  sibling_.clear();
  discard();
  return moved;
}

void DosReplacement::discard() {
  fd_ = -1;
  if (folder_ < 0) return;
  if (!sibling_.empty()) unlinkat(folder_, sibling_.c_str(), 0);
  sibling_.clear();
  close(folder_);
  folder_ = -1;
}

#endif
