// The change journal's file operations elsewhere than on Windows: every path
// opened beneath its drive's root, as the module's own file layer opens it
// (dos_resolve.h), so that an undo never reaches outside the drive.
#include "emulator/core/change_journal_files.h"

#include "platform/dos_resolve.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ventarw::journal_files {

namespace {

// A descriptor closed at the end of its scope.
class Fd {
 public:
  // Takes ownership of the descriptor; a negative one from a failed open is allowed, and callers
  // test ok() before using it.
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes now, to see a close that fails.
  bool close() {
    // The member is cleared before the close, so the destructor cannot close the same number again
    // after it may have been given to another open.
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Reads errno, so it has to run before another system call can change it. It gives false so that
// callers can return its result directly.
bool failed(std::string& error, const std::string& what) {
  error = what + ": " + std::strerror(errno);
  return false;
}

int open_root(const std::string& root) { return ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// An empty path means the root itself, opened as "."; `mode` matters only when the flags hold
// O_CREAT.
int open_below(int root, const std::string& below, int flags, mode_t mode = 0) {
  return below.empty() ? ::openat(root, ".", flags | O_CLOEXEC, mode) : dos_open_below(root, below, flags, mode);
}

// A write may take fewer bytes than asked, so the loop goes on from `done`: of 100 bytes with 60
// taken, the next call offers the last 40.
bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of nothing sets no errno, so one is set here for failed() to report.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool sync_fd(int fd) {
  while (::fsync(fd) != 0)
    if (errno != EINTR) return false;
  return true;
}

std::string folder_of(const std::string& below) {
  const std::size_t slash = below.rfind('/');
  return slash == std::string::npos ? std::string() : below.substr(0, slash);
}

}  // namespace

// The drive's root itself (an empty path below it) gives false as a device does, and
// ChangeJournal::will_change then lets the change go ahead without an entry.
bool locate(const char* dos_name, std::string& root, std::string& below) {
  DosLocation where;
  if (!dos_locate(dos_name, where, DosLookup::AnyCase)) return false;
  if (where.device != DosDevice::None || where.below.empty()) return false;
  root = where.root_path;
  below = where.below;
  return true;
}

bool read_before(const std::string& root, const std::string& below, bool with_contents, Before& out,
                 std::string& error) {
  out = Before{};
  const Fd folder(open_root(root));
  if (!folder.ok()) return failed(error, root);
  // A pipe or a device is opened without waiting: it is no file to keep.
  const Fd file(open_below(folder.get(), below, O_RDONLY | O_NONBLOCK | O_NOCTTY));
  if (!file.ok()) {
    // A missing file is a success with `exists` false: its undo step is then to remove what the
    // change makes.
    if (errno == ENOENT) return true;
    // A file that cannot be read is kept only when it can be told that it
    // is there and how long it is.
    struct stat info {};
    // O_PATH asks for no right to read the file itself, yet its descriptor can be given to fstat.
    const Fd path(open_below(folder.get(), below, O_PATH));
    if (!path.ok() || fstat(path.get(), &info) != 0) return failed(error, below);
    out.exists = true;
    out.plain = S_ISREG(info.st_mode);
    out.length = static_cast<std::uint64_t>(info.st_size);
    // An append is undone from the length alone, so an unreadable file still passes; a change that
    // empties or rewrites it needs the old bytes, and without them the change must be refused.
    if (out.plain && with_contents) return failed(error, below);
    return true;
  }
  struct stat info {};
  if (fstat(file.get(), &info) != 0) return failed(error, below);
  out.exists = true;
  out.plain = S_ISREG(info.st_mode);
  out.length = static_cast<std::uint64_t>(info.st_size);
  if (!out.plain || !with_contents) return true;
  out.contents.resize(static_cast<std::size_t>(out.length));
  std::size_t got = 0;
  while (got < out.contents.size()) {
    const ssize_t n =
        ::pread(file.get(), out.contents.data() + got, out.contents.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(error, below);
    // The file has become shorter since fstat measured it.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Contents and length are made to agree with what was read: if fstat said 100 and only 60 bytes
  // came, both become 60.
  out.contents.resize(got);
  out.length = got;
  return true;
}

bool append_synced(const std::string& root, const std::string& name, const std::string& bytes, std::string& error) {
  const Fd folder(open_root(root));
  if (!folder.ok()) return failed(error, root);
  bool made = false;
  // Opening without O_CREAT first tells an existing journal from a new one, which decides whether
  // the root needs a sync below. O_NOFOLLOW refuses a symbolic link in the journal's place.
  int fd = ::openat(folder.get(), name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::openat(folder.get(), name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    made = fd >= 0;
  }
  Fd file(fd);
  if (!file.ok()) return failed(error, root + "/" + name);
  if (!write_all(file.get(), bytes)) return failed(error, root + "/" + name);
  // fdatasync also writes the new file size, which reading the added bytes back depends on; other
  // metadata such as times may wait.
  while (::fdatasync(file.get()) != 0)
    if (errno != EINTR) return failed(error, root + "/" + name);
  if (!file.close()) return failed(error, root + "/" + name);
  // A new name is an entry of the root folder, which syncing the file does not have to put on the
  // disk.
  if (made && !sync_fd(folder.get())) return failed(error, root);
  return true;
}

bool read_whole(const std::string& root, const std::string& name, std::string& out, std::string& error) {
  const Fd folder(open_root(root));
  if (!folder.ok()) return failed(error, root);
  const Fd file(::openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file.ok()) return failed(error, root + "/" + name);
  out.clear();
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(file.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(error, root + "/" + name);
    if (n == 0) return true;
    out.append(chunk, static_cast<std::size_t>(n));
  }
}

// The list is complete before it is returned, so ChangeJournal::recover can remove journals while
// it goes through the names.
std::vector<std::string> names_starting(const std::string& root, const std::string& prefix) {
  std::vector<std::string> names;
  DIR* folder = ::opendir(root.c_str());
  if (folder == nullptr) return names;
  while (const dirent* entry = ::readdir(folder))
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) names.emplace_back(entry->d_name);
  ::closedir(folder);
  return names;
}

bool cut_to(const std::string& root, const std::string& below, std::uint64_t length, std::string& error) {
  const Fd folder(open_root(root));
  if (!folder.ok()) return failed(error, root);
  const Fd file(open_below(folder.get(), below, O_WRONLY | O_NONBLOCK | O_NOCTTY));
  if (!file.ok()) return errno == ENOENT ? true : failed(error, below);
  struct stat info {};
  if (fstat(file.get(), &info) != 0) return failed(error, below);
  // Only ever shortens, since ftruncate would fill a shorter file up with zeros. With a length of
  // 100, a file of 140 bytes is cut to 100 and one of 80 is left, so a second undo changes
  // nothing.
  if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) <= length) return true;
  if (::ftruncate(file.get(), static_cast<off_t>(length)) != 0) return failed(error, below);
  return true;
}

// In place, so that the file keeps its owner and permissions: the journal
// that asks for it stays until it is done, so a stop half way is undone again.
bool rewrite(const std::string& root, const std::string& below, const std::string& contents, std::string& error) {
  const Fd folder(open_root(root));
  if (!folder.ok()) return failed(error, root);
  // O_CREAT brings the file back if it has gone since. Nothing is synced here:
  // ChangeJournal::sync_all does that before the journal is removed.
  Fd file(open_below(folder.get(), below, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY, 0666));
  if (!file.ok()) return failed(error, below);
  if (!write_all(file.get(), contents)) return failed(error, below);
  if (!file.close()) return failed(error, below);
  return true;
}

bool remove(const std::string& root, const std::string& below, std::string& error) {
  const Fd folder(open_root(root));
  if (!folder.ok()) return failed(error, root);
  const std::string parent = folder_of(below);
  // The root's descriptor is duplicated because both Fd objects close what they hold. O_PATH is
  // enough for a folder that is only the base of unlinkat.
  const Fd in(parent.empty() ? ::dup(folder.get()) : open_below(folder.get(), parent, O_PATH | O_DIRECTORY));
  if (!in.ok()) return errno == ENOENT ? true : failed(error, below);
  // For "A/B.TXT" the parent is "A", so the name starts at 1 + 1 = 2; without a parent it starts
  // at 0.
  const std::string name = below.substr(parent.empty() ? 0 : parent.size() + 1);
  if (::unlinkat(in.get(), name.c_str(), 0) != 0 && errno != ENOENT) return failed(error, below);
  return true;
}

void remove_siblings(const std::string& root, const std::string& below) {
  const Fd folder(open_root(root));
  if (!folder.ok()) return;
  const std::string parent = folder_of(below);
  // Opened for reading, unlike in remove(), because the folder's entries are listed.
  const int in = parent.empty() ? ::dup(folder.get()) : open_below(folder.get(), parent, O_RDONLY | O_DIRECTORY);
  if (in < 0) return;
  // On success the listing owns `in` and closedir closes it; only the failure branch closes it
  // directly.
  DIR* listing = ::fdopendir(in);
  if (listing == nullptr) {
    ::close(in);
    return;
  }
  const std::string name = below.substr(parent.empty() ? 0 : parent.size() + 1);
  const std::string start = "~" + name.substr(0, 64) + ".";
  // Names are gathered first and unlinked after the loop, so the folder does not change while it
  // is being read.
  std::vector<std::string> strays;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string found = entry->d_name;
    if (found.rfind(start, 0) != 0) continue;
    const std::string tail = found.substr(start.size());
    const std::size_t dot = tail.find('.');
    // What follows the name must be digits, a dot and more digits: for DATA.TXT, "~DATA.TXT.412.3"
    // leaves "412.3" and is taken, while tails such as "412", "412." or "4a.3" are passed over.
    if (dot == std::string::npos || dot == 0 || dot + 1 == tail.size() ||
        tail.find_first_not_of("0123456789.") != std::string::npos)
      continue;
    strays.push_back(found);
  }
  for (const std::string& stray : strays) ::unlinkat(dirfd(listing), stray.c_str(), 0);
  ::closedir(listing);
}

bool sync_file(const std::string& root, const std::string& below, std::string& error) {
  const Fd folder(open_root(root));
  if (!folder.ok()) return failed(error, root);
  const Fd file(open_below(folder.get(), below, O_RDONLY | O_NONBLOCK | O_NOCTTY));
  // Undoing a change may have removed the file, so there is nothing left to sync.
  if (!file.ok()) return errno == ENOENT ? true : failed(error, below);
  struct stat info {};
  if (fstat(file.get(), &info) == 0 && !S_ISREG(info.st_mode)) return true;  // a device: nothing of ours to sync
  if (!sync_fd(file.get())) return failed(error, below);
  return true;
}

bool sync_folder(const std::string& root, const std::string& folder_below, std::string& error) {
  const Fd folder(open_root(root));
  if (!folder.ok()) return failed(error, root);
  const Fd in(open_below(folder.get(), folder_below, O_RDONLY | O_DIRECTORY));
  // The folder may be gone as well; an error about the root is reported under the root's path, as
  // `folder_below` is empty then.
  if (!in.ok()) return errno == ENOENT ? true : failed(error, folder_below.empty() ? root : folder_below);
  if (!sync_fd(in.get())) return failed(error, folder_below.empty() ? root : folder_below);
  return true;
}

}  // namespace ventarw::journal_files
