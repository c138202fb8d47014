// The host lock on POSIX systems: flock on each folder itself, so that no
// file is made in a sysop's drive and a folder that cannot be written is
// locked all the same. Folders are locked in the order of their device and
// inode numbers, the same order in every process, so that two hosts over
// overlapping sets of folders cannot each hold one and wait for the other.
#include "emulator/core/host_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>

namespace ventarw {

namespace {

struct Target {
  int fd;
  dev_t device;
  ino_t inode;
};

}  // namespace

struct FolderLock::Targets {
  std::vector<Target> list;
  ~Targets() {
    for (const Target& target : list) ::close(target.fd);
  }
};

FolderLock::FolderLock(const std::vector<std::string>& folders) : targets_(std::make_unique<Targets>()) {
  for (const std::string& folder : folders) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw HostLockError("host lock: cannot open the folder " + folder + ": " + std::strerror(errno));
    struct stat info;
    if (::fstat(fd, &info) != 0) {
      const int error = errno;
      ::close(fd);
      throw HostLockError("host lock: cannot read the folder " + folder + ": " + std::strerror(error));
    }
    const bool known = std::any_of(targets_->list.begin(), targets_->list.end(),
                                   [&](const Target& t) { return t.device == info.st_dev && t.inode == info.st_ino; });
    if (known) {
      ::close(fd);  // flock on a second descriptor of one folder would wait for the first
      continue;
    }
    targets_->list.push_back(Target{fd, info.st_dev, info.st_ino});
  }
  std::sort(targets_->list.begin(), targets_->list.end(),
            [](const Target& a, const Target& b) { return std::tie(a.device, a.inode) < std::tie(b.device, b.inode); });
}

FolderLock::~FolderLock() { give_back_if_held(); }

void FolderLock::take() {
  for (std::size_t i = 0; i < targets_->list.size(); ++i) {
    int rc;
    do rc = ::flock(targets_->list[i].fd, LOCK_EX);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      const int error = errno;
      while (i-- > 0) ::flock(targets_->list[i].fd, LOCK_UN);
      throw HostLockError(std::string("host lock: cannot lock a folder: ") + std::strerror(error));
    }
  }
}

void FolderLock::give_back() noexcept {
  for (auto it = targets_->list.rbegin(); it != targets_->list.rend(); ++it) ::flock(it->fd, LOCK_UN);
}

}  // namespace ventarw
