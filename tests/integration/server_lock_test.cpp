// The host lock of a board on a PostgreSQL server, against the test server:
// a second holder waits for the first, holds nest, two boards on one server
// never wait for each other, and a connection that went away fails one
// acquire with a clear error while the next one works again.
#include "emulator/store/server_lock.h"

#include "tests/support/postgres_schema.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace ventarw {
namespace {

// What pg_locks says of the host-lock keys held or waited for by one server process.
std::string advisory_locks(PostgresSchema& schema, const ServerLock& lock, bool granted) {
  return schema.query_text(
      "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND classid = 1448345602 AND pid = " +
      std::to_string(lock.server_process()) + " AND granted = " + (granted ? "true" : "false"));
}

// Waits, a bounded time, until the lock's connection waits for the lock on the server.
bool waits_on_server(PostgresSchema& schema, const ServerLock& lock) {
  for (int i = 0; i < 1000; ++i) {
    if (advisory_locks(schema, lock, false) == "1") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(ServerLock, ASecondHolderWaitsUntilTheFirstReleases) {
  PostgresSchema schema;
  ServerLock first(schema.address());
  ServerLock second(schema.address());
  first.acquire();
  EXPECT_EQ(advisory_locks(schema, first, true), "1");
  std::atomic<bool> released{false};
  std::future<bool> second_saw = std::async(std::launch::async, [&] {
    second.acquire();
    const bool after = released.load();
    second.release();
    return after;
  });
  ASSERT_TRUE(waits_on_server(schema, second)) << "the second holder never waited on the server";
  released = true;
  first.release();
  EXPECT_TRUE(second_saw.get()) << "the second holder had the lock while the first held it";
  EXPECT_EQ(advisory_locks(schema, first, true), "0");
  EXPECT_EQ(advisory_locks(schema, second, true), "0");
}

TEST(ServerLock, HoldsNestAndOnlyTheOutermostGivesTheLockBack) {
  PostgresSchema schema;
  ServerLock lock(schema.address());
  {
    HostLock::Hold outer(&lock);
    {
      HostLock::Hold inner(&lock);
      EXPECT_TRUE(lock.held());
    }
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(advisory_locks(schema, lock, true), "1") << "the inner hold gave the lock back";
  }
  EXPECT_FALSE(lock.held());
  EXPECT_EQ(advisory_locks(schema, lock, true), "0");
}

// Each board is a schema (or a database) of its own on the server.
TEST(ServerLock, TwoBoardsOnOneServerDoNotWaitForEachOther) {
  PostgresSchema board_a;
  PostgresSchema board_b;
  ServerLock a(board_a.address());
  ServerLock b(board_b.address());
  a.acquire();
  std::future<void> other = std::async(std::launch::async, [&] {
    b.acquire();
    b.release();
  });
  EXPECT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready)
      << "the other board's lock waited for this one's";
  a.release();
  other.get();
}

TEST(ServerLock, AConnectionThatWentAwayFailsOneAcquireAndTheNextWorks) {
  PostgresSchema schema;
  ServerLock lock(schema.address());
  lock.acquire();
  lock.release();
  schema.exec("SELECT pg_terminate_backend(" + std::to_string(lock.server_process()) + ")");
  try {
    lock.acquire();
    FAIL() << "the lock was taken over a connection that had gone";
  } catch (const HostLockError& e) {
    EXPECT_NE(std::string(e.what()).find("connection to the database server was lost"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(lock.held());
  lock.acquire();
  EXPECT_TRUE(lock.held());
  EXPECT_EQ(advisory_locks(schema, lock, true), "1");
  lock.release();
}

TEST(ServerLock, AServerThatCannotBeReachedIsAHostLockError) {
  PostgresSchema schema;  // for the server's address
  std::string address = schema.server();
  const std::size_t port = address.rfind(':');
  ASSERT_NE(port, std::string::npos) << address;
  address = address.substr(0, port) + ":1/ventarw?connect_timeout=2";
  EXPECT_THROW(ServerLock{address}, HostLockError);
}

}  // namespace
}  // namespace ventarw
