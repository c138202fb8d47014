// Every test leaves the process's drive state as it found it: the drive map
// and the current drive and directories are process-wide, so a test that
// maps C: would otherwise hand its folder to the tests after it.
#include "platform/dos_path.h"

#include <gtest/gtest.h>

namespace {

class DriveStateGuard : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { saved_ = dos_save_drives(); }
  void OnTestEnd(const ::testing::TestInfo&) override { dos_restore_drives(saved_); }

 private:
  DosDriveState saved_;
};

// Registered before main runs the tests; the listener list owns it.
const bool kRegistered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new DriveStateGuard);
  return true;
}();

}  // namespace
