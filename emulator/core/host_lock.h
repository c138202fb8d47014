// The host lock: what makes several host processes over the same drives or
// the same database behave as one host thread. Every process takes it
// around each run of entry-point calls that may write, so that no two of
// them draw from one counter file, append to one answers file or change one
// user record at the same time.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ventarw {

// A lock that cannot be had (a folder that cannot be opened).
class HostLockError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HostLock {
 public:
  // The folders whose lock this host shares with every other host over them:
  // the root of each drive and the folder of the database. Two names of one
  // folder (a link, a trailing slash) are one lock.
  explicit HostLock(const std::vector<std::string>& folders);
  ~HostLock();
  HostLock(const HostLock&) = delete;
  HostLock& operator=(const HostLock&) = delete;

  // Waits until every folder's lock is this host's. Holds nest: only the
  // outermost takes and gives back the locks.
  void acquire();
  void release() noexcept;
  bool held() const { return depth_ > 0; }

  // Holds the lock for a scope.
  class Hold {
   public:
    explicit Hold(HostLock* lock) : lock_(lock) {
      if (lock_ != nullptr) lock_->acquire();
    }
    ~Hold() {
      if (lock_ != nullptr) lock_->release();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    HostLock* lock_;
  };

 private:
  struct Targets;
  std::unique_ptr<Targets> targets_;
  int depth_ = 0;
};

}  // namespace ventarw
