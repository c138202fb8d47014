// The host lock: a second holder over a shared folder waits until the first
// lets go, a folder named twice (a link, a trailing slash) is one lock that
// a host cannot wait on itself for, and holds nest.
#include "emulator/core/host_lock.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace ventarw {
namespace {

TEST(HostLock, ASecondHostOverASharedFolderWaitsForTheFirst) {
  TempFolder board;
  std::filesystem::create_directories(board.path() / "c");
  std::filesystem::create_directories(board.path() / "d");
  FolderLock first({board.native("c"), board.native("d")});
  FolderLock second({board.native("d")});  // shares D only
  first.acquire();
  std::atomic<bool> got{false};
  std::thread other([&] {
    second.acquire();
    got = true;
    second.release();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(got);
  first.release();
  other.join();
  EXPECT_TRUE(got);
}

TEST(HostLock, OneFolderUnderSeveralNamesIsOneLockAndHoldsNest) {
  TempFolder board;
  std::filesystem::create_directories(board.path() / "c");
  std::vector<std::string> names = {board.native("c"), board.native("c/"), board.native("c/.")};
  // Wine makes no links; where the system does, a link to the folder is one more name of it.
  std::error_code no_links;
  std::filesystem::create_directory_symlink(board.path() / "c", board.path() / "link", no_links);
  if (!no_links) names.push_back(board.native("link"));
  FolderLock lock(names);
  {
    HostLock::Hold outer(&lock);
    HostLock::Hold inner(&lock);  // would wait for ever if the names were locks of their own
    EXPECT_TRUE(lock.held());
  }
  EXPECT_FALSE(lock.held());
}

TEST(HostLock, AFolderThatIsNotThereIsAnError) {
  TempFolder board;
  EXPECT_THROW(FolderLock({board.native("missing")}), HostLockError);
}

}  // namespace
}  // namespace ventarw
