// The host lock: what makes several host processes over the same drives or
// the same database behave as one host thread. Every process takes it
// around each run of entry-point calls that may write, so that no two of
// them draw from one counter file, append to one answers file or change one
// user record at the same time. One seam, two providers: the folders' lock
// on one machine (FolderLock, here) and the database server's lock when the
// records are on a server that several machines reach (emulator/store).
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ventarw {

// A lock that cannot be had (a folder that cannot be opened, a database
// server that cannot be reached).
class HostLockError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HostLock {
 public:
  virtual ~HostLock() = default;
  HostLock(const HostLock&) = delete;
  HostLock& operator=(const HostLock&) = delete;

  // Waits until the lock is this host's. Holds nest: only the outermost
  // takes and gives back the lock. A failure throws HostLockError and leaves
  // nothing held.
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

 protected:
  HostLock() = default;
  // What a provider does at the outermost hold and its end.
  virtual void take() = 0;
  virtual void give_back() noexcept = 0;
  // For a provider's destructor, which gives back a lock still held.
  void give_back_if_held() noexcept;

 private:
  int depth_ = 0;
};

// The lock of folders: each folder's lock is shared with every other host
// over it, on this machine (and over a network file system whose locks work).
class FolderLock : public HostLock {
 public:
  // The root of each drive and the folder of the database. Two names of one
  // folder (a link, a trailing slash) are one lock.
  explicit FolderLock(const std::vector<std::string>& folders);
  ~FolderLock() override;

 protected:
  void take() override;
  void give_back() noexcept override;

 private:
  struct Targets;
  std::unique_ptr<Targets> targets_;
};

}  // namespace ventarw
