// What goes back to the board: DOOR.SYS with the time left shrunk and
// every other byte as it was, replaced whole; MODUSER.DAT with the credits
// and nothing else.
#include "emulator/terminal/drop_file_return.h"

#include "emulator/terminal/drop_file.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/door/drop_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace ventarw;
using namespace ventarw::terminal;
using std::chrono::seconds;

TEST(DoorSysWriteBack, ShrinksTheTimeLeftAndKeepsEveryOtherByte) {
  struct Case {
    const char* what;
    std::string end;
    // When false, the last line stays without a line end, and the write-back must not add one.
    bool last_end;
    std::string tail;  // after the last line
    const char* seconds_before;
    const char* minutes_before;
    seconds used;
    const char* seconds_after;
    const char* minutes_after;
  };
  // The new minutes are the new seconds divided by 60, the rest dropped: 7560 - 61 = 7499 seconds
  // is 124 minutes and 59 seconds, so 124. Where the two lines disagree the count starts from the
  // minutes: 30 * 60 - 60 = 1740, so 29. Taking 9000 from 7560 stops at 0.
  const Case cases[] = {
      {"CR LF", "\r\n", true, "", "7560", "126", seconds(100), "7460", "124"},
      {"LF, no last line end, a DOS end mark", "\n", false, "\x1A", "7560", "126", seconds(61), "7499", "124"},
      {"more time taken than was left", "\r\n", true, "", "7560", "126", seconds(9000), "0", "0"},
      {"seconds that disagree: the minutes count", "\r\n", true, "", "0", "30", seconds(60), "1740", "29"},
      {"blanks around the numbers", "\r\n", true, "", " 7560 ", "126  ", seconds(0), "7560", "126"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    auto texts = door_sys_52();
    texts[17] = c.seconds_before;
    texts[18] = c.minutes_before;
    const std::string path = folder.write("DOOR.SYS", joined(texts, c.end, c.last_end) + c.tail);
    // A file put in the place of an old one starts with a mode of its own, so the old mode has to
    // be carried over. 0640 differs from the 0644 that new files commonly get.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    write_back_door_sys(path, c.used);

    texts[17] = c.seconds_after;
    texts[18] = c.minutes_after;
    EXPECT_EQ(read_bytes(path), joined(texts, c.end, c.last_end) + c.tail);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // A second name here would be a working file left behind in the board's folder.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"DOOR.SYS"});
  }
}

TEST(DoorSysWriteBack, TheFileWrittenBackReadsAsTheTimeLeft) {
  TempFolder folder;
  const std::string path = folder.write("door.sys", joined(door_sys_52()));
  write_back_door_sys(path, seconds(600));
  const DropFile file = read_drop_file(path, DropFileOptions{2027});
  EXPECT_EQ(file.seconds_left, 6960u);
  EXPECT_EQ(file.minutes_left(), 116u);
}

TEST(DoorSysWriteBack, AFileWithoutTheLinesIsRefusedAndLeftAlone) {
  TempFolder folder;
  const std::string short_file = lines({"COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "Nils"});
  const std::string path = folder.write("DOOR.SYS", short_file);
  auto no_number = door_sys_52();
  no_number[18] = "lots";
  const std::string other = folder.write("b/DOOR.SYS", joined(no_number));
  const struct {
    std::string path;
    std::string expected;
  } cases[] = {
      {path, path + ": line 19: the file ends before the time left in minutes (it has 10 lines)"},
      {other, other + ": line 19: the time left in minutes is \"lots\", not a number"},
      {folder.native("c/DOOR.SYS"), folder.native("c/DOOR.SYS") + ": cannot be opened: No such file or directory"},
  };
  for (const auto& c : cases) {
    try {
      write_back_door_sys(c.path, seconds(10));
      ADD_FAILURE() << c.expected;
    } catch (const DropFileError& error) {
      EXPECT_EQ(std::string(error.what()), c.expected);
    }
  }
  // Compared after the exceptions: a refusal has to come before the file is changed.
  EXPECT_EQ(read_bytes(path), short_file);
  EXPECT_EQ(read_bytes(other), joined(no_number));
}

TEST(ModUserDat, HoldsTheCreditAdjustmentAlone) {
  TempFolder folder;
  const std::string path = folder.native("MODUSER.DAT");
  UserRecord before;
  before.BALANCE = 40;
  UserRecord after = before;
  after.BALANCE = 50;
  EXPECT_EQ(credit_adjustment(before, after), 10);
  EXPECT_EQ(credit_adjustment(after, before), -10);

  EXPECT_FALSE(write_moduser(path, 0));
  EXPECT_TRUE(folder.names().empty());
  EXPECT_TRUE(write_moduser(path, 10));
  EXPECT_EQ(read_bytes(path), "10\r\n");
  // The value needs more than 32 bits with its sign. The call also has to replace the 10 written
  // before, not append to it.
  EXPECT_TRUE(write_moduser(path, -4294967295));
  EXPECT_EQ(read_bytes(path), "-4294967295\r\n");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"MODUSER.DAT"});
  // No change: an adjustment left from before is not read as this call's.
  EXPECT_FALSE(write_moduser(path, 0));
  EXPECT_TRUE(folder.names().empty());
}

}  // namespace
