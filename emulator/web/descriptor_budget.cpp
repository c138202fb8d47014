// Sizing the budget from RLIMIT_NOFILE and /proc/self/fd, and the spare
// descriptor: a file held open for nothing, closed for a moment when
// accept() fails with EMFILE so that the waiting connection can be taken
// and dropped rather than left in the queue, where the listener would wake
// for it again and again.
#include "emulator/web/descriptor_budget.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace ventarw::web {

namespace {

// At least this many descriptors stay for the host thread and the rest of
// the process, and a sixteenth of a larger limit: a module's call opens a
// script, its list files and an answers file at once, the database holds
// its file and journal, a new listener or log may come.
constexpr std::size_t kLeastReserve = 64;
constexpr std::size_t kReserveShare = 16;

// The descriptors open in the process now, or 0 when that cannot be read.
std::size_t open_descriptors() {
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) return 0;
  std::size_t count = 0;
  while (const dirent* entry = readdir(folder))
    if (entry->d_name[0] != '.') ++count;
  closedir(folder);
  return count > 0 ? count - 1 : 0;  // the folder's own
}

int open_spare() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

}  // namespace

DescriptorBudget& DescriptorBudget::process() {
  static DescriptorBudget budget;
  return budget;
}

DescriptorBudget::DescriptorBudget() : spare_(open_spare()) {}

std::size_t DescriptorBudget::reserve_for(std::size_t limit) { return std::max(kLeastReserve, limit / kReserveShare); }

void DescriptorBudget::prepare() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return;
  if (files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    getrlimit(RLIMIT_NOFILE, &files);
  }
  if (files.rlim_cur == RLIM_INFINITY) return;
  const std::size_t limit = files.rlim_cur;
  const std::size_t open = open_descriptors();
  const std::size_t others = open > used_ ? open - used_ : 0;
  const std::size_t kept = others + reserve_for(limit);
  capacity_ = limit > kept ? limit - kept : 0;
}

bool DescriptorBudget::take(bool line) {
  if (line) {
    std::size_t lines = lines_.load();
    do {
      if (lines >= capacity_ / 2) return false;
    } while (!lines_.compare_exchange_weak(lines, lines + 1));
  }
  std::size_t used = used_.load();
  do {
    if (used >= capacity_) {
      if (line) --lines_;
      return false;
    }
  } while (!used_.compare_exchange_weak(used, used + 1));
  return true;
}

void DescriptorBudget::give_back(bool line) {
  if (line) --lines_;
  --used_;
}

bool DescriptorBudget::shed(int listener, std::string_view answer) {
  std::lock_guard lock(spare_mutex_);
  if (spare_ >= 0) ::close(spare_);
  const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd >= 0) {
    if (!answer.empty()) {
      [[maybe_unused]] const ssize_t n = ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    ::close(fd);
  }
  spare_ = open_spare();
  return fd >= 0;
}

}  // namespace ventarw::web
