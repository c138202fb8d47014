// DOS file names beneath their drives: the drive map, the current drive and
// directories, the folder walk that clamps ".." at the drive's root, and the
// lookup of an existing name whatever its case, every step of it made through
// descriptors beneath the drive's root so that no link can lead out of it.
#include "platform/dos_path.h"

#if defined(_WIN32)

// Windows reads DOS names itself and keeps its own drives and current folders.
void dos_map_drive(char /*letter*/, const std::string& /*folder*/) {}
void dos_set_current_drive(char /*letter*/) {}
void dos_set_current_directory(char /*letter*/, const std::string& /*dos_folder*/) {}
void dos_clear_drives() {}
DosDriveState dos_save_drives() { return {}; }
void dos_restore_drives(const DosDriveState& /*state*/) {}
std::string dos_native_path(const char* dos_name) { return dos_name != nullptr ? dos_name : ""; }

#else

#include "platform/dos_resolve.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#define BRENVIK_HAVE_OPENAT2 1
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace {

constexpr std::string_view kDrivePrefix = "VENTARW_DRIVE_";
constexpr std::string_view kCurrentDirPrefix = "VENTARW_CURRENT_DIR_";
constexpr const char* kCurrentDrive = "VENTARW_CURRENT_DRIVE";

// The variables of the process-wide drive state, by the start of their name.
constexpr std::string_view kStatePrefixes[] = {kDrivePrefix, kCurrentDirPrefix, kCurrentDrive};

// openat2 may answer EAGAIN when a rename elsewhere races with its walk.
constexpr int kBeneathAttempts = 8;

// Set for good once the kernel has said it lacks openat2, or by a test.
std::atomic<bool> g_walk{false};

bool is_drive_letter(char c) {
  const char u = dos_upper(c);
  return u >= 'A' && u <= 'Z';
}

std::string variable(std::string_view prefix, char letter) {
  std::string name(prefix);
  name += dos_upper(letter);
  return name;
}

void set_or_unset(const std::string& name, const std::string& value) {
  if (value.empty())
    unsetenv(name.c_str());
  else
    setenv(name.c_str(), value.c_str(), 1);
}

// The folder a drive stands for; "" for a drive that is not mapped. C: is the
// current folder unless it has been mapped.
std::string drive_root(char letter) {
  if (const char* folder = std::getenv(variable(kDrivePrefix, letter).c_str()); folder != nullptr && folder[0] != '\0')
    return folder;
  return dos_upper(letter) == 'C' ? "." : "";
}

char current_drive() {
  const char* letter = std::getenv(kCurrentDrive);
  return letter != nullptr && is_drive_letter(letter[0]) && letter[1] == '\0' ? dos_upper(letter[0]) : 'C';
}

// Applies the names of a DOS path to `names`: "." stays, ".." goes up and
// stays at the root.
void walk_names(std::string_view path, std::vector<std::string_view>& names) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !dos_is_separator(path[end])) ++end;
    const std::string_view name = path.substr(start, end - start);
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    start = end + 1;
  }
}

std::string join(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

// Keeps errno across the close of a descriptor on a failure path.
void close_keeping_errno(int fd) {
  const int saved = errno;
  close(fd);
  errno = saved;
}

#if defined(BRENVIK_HAVE_OPENAT2)
// The kernel resolves the whole path and refuses any step out of the root
// (a "..", an absolute or a /proc link); -1 with ENOSYS where it cannot.
int open_by_kernel(int root, const char* path, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  // openat2 takes a mode only for a new file (O_TMPFILE includes O_DIRECTORY).
  const bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
  how.mode = creates ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long fd = -1;
  for (int attempt = 0; attempt < kBeneathAttempts; ++attempt) {
    fd = syscall(SYS_openat2, root, path, &how, sizeof how);
    if (fd >= 0 || errno != EAGAIN) break;
  }
  return static_cast<int>(fd);
}
#else
int open_by_kernel(int, const char*, int, mode_t) {
  errno = ENOSYS;
  return -1;
}
#endif

// One name at a time from the root, no link followed: a folder of the path
// or the file itself that is a link makes the name unopenable. `below`
// holds no "." or ".." (walk_names took them out).
int open_by_walk(int root, const std::string& below, int flags, mode_t mode) {
  if (below.empty()) return openat(root, ".", flags | O_CLOEXEC, mode);
  int folder = root;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = below.find('/', start);
    const std::string name = below.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const int next = slash == std::string::npos
                         ? openat(folder, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode)
                         : openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder != root) close_keeping_errno(folder);
    if (next < 0 || slash == std::string::npos) return next;
    folder = next;
    start = slash + 1;
  }
}

// The entry of the folder `folder_below` named `name` in some case: the
// exact name if it is there, otherwise the first case-insensitive match in
// name order, so that the choice does not depend on the order the file
// system lists entries in. Empty when there is none, or when the folder
// cannot be reached beneath the root.
std::string find_entry(int root, const std::string& folder_below, std::string_view name) {
  const std::string exact(name);
  const int folder = folder_below.empty() ? root : dos_open_below(root, folder_below, O_PATH | O_DIRECTORY, 0);
  if (folder < 0) return {};
  std::string found;
  struct stat info;
  if (fstatat(folder, exact.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    found = exact;
  } else if (const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); listing >= 0) {
    if (DIR* dir = fdopendir(listing)) {
      std::vector<std::string> matches;
      while (const dirent* entry = readdir(dir))
        if (dos_same_name(entry->d_name, name)) matches.emplace_back(entry->d_name);
      closedir(dir);
      if (!matches.empty()) found = *std::min_element(matches.begin(), matches.end());
    } else {
      close(listing);
    }
  }
  if (folder != root) close(folder);
  return found;
}

}  // namespace

struct DosKeptRoot {
  int fd;
  dev_t device;  // the folder `path` led to when it was opened
  ino_t inode;
  std::string path;

  DosKeptRoot(int fd_, const struct stat& info, std::string path_)
      : fd(fd_), device(info.st_dev), inode(info.st_ino), path(std::move(path_)) {}
  ~DosKeptRoot() { close(fd); }
  DosKeptRoot(const DosKeptRoot&) = delete;
  DosKeptRoot& operator=(const DosKeptRoot&) = delete;
};

namespace {

// The roots kept open, one per drive letter. The drive map may change at any
// moment and a root folder may be renamed or replaced, so a kept root is used
// only while its drive's path still names it: one stat of the path, against
// an open and a close of the folder per name. The kept descriptor holds its
// folder, so no other folder can take its device and inode number meanwhile.
// Lookups come from any thread (the host's, a checker's, the web side's);
// a root replaced while a location still uses it stays open until the
// location lets it go.
struct KeptRoots {
  std::mutex lock;
  std::array<std::shared_ptr<const DosKeptRoot>, 26> drives;
};

KeptRoots& kept_roots() {
  static KeptRoots roots;
  return roots;
}

// The root folder of `drive` (an upper-case letter) at `path`: the kept one
// while the path leads to it, otherwise the folder opened afresh and kept in
// its place. Null, with errno set by the open, when the folder cannot be
// opened; errno is left as it was otherwise.
std::shared_ptr<const DosKeptRoot> open_root(char drive, const std::string& path) {
  KeptRoots& roots = kept_roots();
  std::shared_ptr<const DosKeptRoot>& slot = roots.drives[static_cast<std::size_t>(drive - 'A')];
  const int before = errno;
  struct stat now;
  if (stat(path.c_str(), &now) == 0) {
    std::lock_guard<std::mutex> hold(roots.lock);
    if (slot != nullptr && slot->path == path && slot->device == now.st_dev && slot->inode == now.st_ino) {
      errno = before;
      return slot;
    }
  }
  // Any other case is opened as it always was, with the same error when the
  // folder is missing or no folder.
  std::shared_ptr<const DosKeptRoot> root;
  const int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    struct stat opened;
    if (fstat(fd, &opened) != 0) {
      close_keeping_errno(fd);
      return nullptr;
    }
    root = std::make_shared<const DosKeptRoot>(fd, opened, path);
    errno = before;
  }
  const int error = errno;
  std::shared_ptr<const DosKeptRoot> replaced;
  {
    std::lock_guard<std::mutex> hold(roots.lock);
    replaced = std::exchange(slot, root);
  }
  replaced.reset();  // closed outside the lock, when no location holds it
  errno = error;
  return root;
}

}  // namespace

std::size_t dos_kept_roots() {
  KeptRoots& roots = kept_roots();
  std::lock_guard<std::mutex> hold(roots.lock);
  return static_cast<std::size_t>(
      std::count_if(roots.drives.begin(), roots.drives.end(), [](const auto& root) { return root != nullptr; }));
}

bool dos_locate(const char* dos_name, DosLocation& where, DosLookup lookup) {
  if (dos_name == nullptr) {
    errno = ENOENT;
    return false;
  }
  std::string_view rest(dos_name);
  char drive = 0;
  if (rest.size() >= 2 && rest[1] == ':' && is_drive_letter(rest[0])) {
    drive = dos_upper(rest[0]);
    rest.remove_prefix(2);
  } else {
    drive = current_drive();
  }
  // A name without a leading backslash starts in the drive's current
  // directory; the copy keeps its names alive while they are used.
  std::vector<std::string_view> names;
  std::string current;
  if (rest.empty() || !dos_is_separator(rest[0])) {
    if (const char* folder = std::getenv(variable(kCurrentDirPrefix, drive).c_str())) current = folder;
    walk_names(current, names);
  }
  walk_names(rest, names);

  for (std::size_t i = 0; i < names.size(); ++i) {
    const DosDevice device = dos_device_name(names[i]);
    if (device == DosDevice::None) continue;
    if (device == DosDevice::Other || i + 1 < names.size()) {
      errno = EACCES;  // a device, or a device taken for a folder: no file to open
      return false;
    }
    where.device = DosDevice::Null;
    return true;
  }

  where.root_path = drive_root(drive);
  if (where.root_path.empty()) {
    errno = ENOENT;
    return false;
  }
  where.names.assign(names.begin(), names.end());
  where.keeps = open_root(drive, where.root_path);
  where.root = where.keeps != nullptr ? where.keeps->fd : -1;
  const int error = errno;
  where.below.clear();
  for (const std::string& name : where.names) where.below = join(where.below, name);
  if (lookup == DosLookup::AnyCase && where.root >= 0) dos_look_up_case(where);
  errno = error;
  return where.root >= 0;
}

void dos_look_up_case(DosLocation& where) {
  std::string below;
  bool found = true;  // while every folder so far exists, look names up
  for (const std::string& name : where.names) {
    std::string entry = found ? find_entry(where.root, below, name) : std::string();
    if (entry.empty()) {
      found = false;
      entry = name;
    }
    below = join(below, entry);
  }
  where.below = below;
}

int dos_open_below(int root, const std::string& below, int flags, mode_t mode) {
  if (!g_walk.load(std::memory_order_relaxed)) {
    const int fd = open_by_kernel(root, below.empty() ? "." : below.c_str(), flags, mode);
    if (fd >= 0 || errno != ENOSYS) return fd;
    g_walk.store(true, std::memory_order_relaxed);
  }
  return open_by_walk(root, below, flags, mode);
}

void dos_set_resolver(DosResolver resolver) { g_walk.store(resolver == DosResolver::Walk); }

DosResolver dos_resolver() {
  if (!g_walk.load(std::memory_order_relaxed)) {
    const int fd = open_by_kernel(AT_FDCWD, ".", O_PATH | O_DIRECTORY, 0);
    if (fd >= 0)
      close(fd);
    else if (errno == ENOSYS)
      g_walk.store(true, std::memory_order_relaxed);
  }
  return g_walk.load(std::memory_order_relaxed) ? DosResolver::Walk : DosResolver::Kernel;
}

void dos_map_drive(char letter, const std::string& folder) {
  if (is_drive_letter(letter)) set_or_unset(variable(kDrivePrefix, letter), folder);
}

void dos_set_current_drive(char letter) {
  if (is_drive_letter(letter)) setenv(kCurrentDrive, std::string(1, dos_upper(letter)).c_str(), 1);
}

void dos_set_current_directory(char letter, const std::string& dos_folder) {
  if (!is_drive_letter(letter)) return;
  std::vector<std::string_view> names;
  walk_names(dos_folder, names);
  std::string folder;
  for (const std::string_view name : names) {
    if (!folder.empty()) folder += '\\';
    folder += name;
  }
  set_or_unset(variable(kCurrentDirPrefix, letter), folder);
}

DosDriveState dos_save_drives() {
  DosDriveState state;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    for (const std::string_view prefix : kStatePrefixes)
      if (text.substr(0, prefix.size()) == prefix && equals != std::string_view::npos)
        state.variables.emplace_back(text.substr(0, equals), text.substr(equals + 1));
  }
  std::sort(state.variables.begin(), state.variables.end());
  return state;
}

void dos_clear_drives() {
  // Names first: unsetting changes the environment being read.
  for (const auto& [name, value] : dos_save_drives().variables) unsetenv(name.c_str());
}

void dos_restore_drives(const DosDriveState& state) {
  dos_clear_drives();
  for (const auto& [name, value] : state.variables) setenv(name.c_str(), value.c_str(), 1);
}

std::string dos_native_path(const char* dos_name) {
  DosLocation where;
  // A drive whose folder is missing still shows where the name would be.
  if (!dos_locate(dos_name, where, DosLookup::AnyCase) && where.root_path.empty()) return {};
  if (where.device == DosDevice::Null) return "/dev/null";
  return where.below.empty() ? where.root_path : join(where.root_path, where.below);
}

#endif
