// The advisory lock in a key class of its own, apart from the store's write
// lock: a host holds the host lock first and then, within it, the write lock
// of each change, so that no two processes ever wait on each other.
#include "emulator/store/server_lock.h"

#include "emulator/store/database_store.h"

namespace ventarw {

namespace {

// The first key of the host lock (the store's write lock is 0x56540001);
// the second is the board's, made as the write lock's is.
constexpr const char* kTakeSql =
    "BEGIN; SELECT pg_advisory_xact_lock(1448345602, hashtext(current_database() || '.' || current_schema()))";
static_assert(1448345602 == 0x56540002);

}  // namespace

ServerLock::ServerLock(const std::string& address) {
  try {
    db_ = std::make_unique<pg::Connection>(address, shown_database(address));
  } catch (const StoreError& e) {
    throw HostLockError(std::string("host lock: ") + e.what());
  }
}

ServerLock::~ServerLock() { give_back_if_held(); }

void ServerLock::take() {
  try {
    if (db_->lost() && !db_->reconnect()) db_->fail("cannot reach the database server again");
    db_->exec(kTakeSql, "cannot take the host lock");
  } catch (const StoreError& e) {
    // A transaction that began before the failure holds nothing; it goes.
    if (!db_->lost()) db_->try_exec("ROLLBACK");
    throw HostLockError(std::string("host lock: ") + e.what());
  }
}

void ServerLock::give_back() noexcept {
  // A connection lost meanwhile has given the lock back with its session.
  db_->try_exec("COMMIT");
}

}  // namespace ventarw
