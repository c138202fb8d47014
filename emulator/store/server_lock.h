// The host lock of a board whose records are on a PostgreSQL server: a
// transaction-scoped advisory lock keyed by the board (its database and
// schema), so that host nodes on several machines over one shared drive
// folder draw numbered files and append answers one at a time.
#pragma once

#include "emulator/core/host_lock.h"
#include "emulator/store/pg_handle.h"

#include <string>

namespace ventarw {

class ServerLock : public HostLock {
 public:
  // A "postgresql://" or "postgres://" address, the one the store opens.
  // The lock keeps a connection of its own, whose transaction holds the
  // lock and does nothing else: so no failure of the lock can undo or fail
  // a committed record change, nor the other way round. A server that
  // cannot be reached is a HostLockError.
  explicit ServerLock(const std::string& address);
  ~ServerLock() override;

  // The server process of the lock's connection, for tests that look for it
  // in pg_locks or end it.
  int server_process() const { return db_->server_process(); }

 protected:
  // BEGIN and the lock in one round trip. A connection found lost is taken
  // up again here first; one that fails now is a HostLockError, and the
  // next take connects again.
  void take() override;
  // COMMIT, which gives the lock back.
  void give_back() noexcept override;

 private:
  std::unique_ptr<pg::Connection> db_;
};

}  // namespace ventarw
