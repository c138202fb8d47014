// The kernel stand-ins: OpenFile and its OFSTRUCT, _llseek's origins and
// failures, and lstrcpy (lstrcmpi's order: text_order_test.cpp).
#include "platform/dos_path.h"
#include "platform/winapi.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

TEST(OpenFile, OpensForReadingAndSeeks) {
  TempFolder folder;
  const std::string native = folder.write("Mod/Brenvik.dll", "0123456789");
  dos_map_drive('T', folder.path().string());
  OFSTRUCT info;
  // The 0x55 fill makes a field that OpenFile leaves alone fail the checks below, since neither a
  // zero error code nor a terminated path can then come from chance.
  std::memset(&info, 0x55, sizeof info);
  const HFILE file = OpenFile("T:\\MOD\\BRENVIK.DLL", &info, OF_READ);
  ASSERT_NE(file, HFILE_ERROR);
  EXPECT_EQ(info.cBytes, sizeof(OFSTRUCT));
  EXPECT_EQ(info.nErrCode, 0);
  EXPECT_STREQ(info.szPathName, native.c_str());
  // The third argument is the origin: 0 the start, 1 the current position, 2 the end. Each result
  // depends on the call before it: 10, then 3, then 3 + 2 = 5, then 10 - 1 = 9, and 9 - 20 would
  // fall before the start.
  EXPECT_EQ(_llseek(file, 0, 2), 10);
  EXPECT_EQ(_llseek(file, 3, 0), 3);
  EXPECT_EQ(_llseek(file, 2, 1), 5);
  EXPECT_EQ(_llseek(file, -1, 2), 9);
  EXPECT_EQ(_llseek(file, -20, 1), HFILE_ERROR);
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(_lclose(file), HFILE_ERROR) << "closed twice";
  EXPECT_EQ(_llseek(file, 0, 2), HFILE_ERROR) << "closed handle";
}

TEST(OpenFile, ReportsWhatCannotBeOpened) {
  TempFolder folder;
  std::filesystem::create_directory(folder.path() / "Folder");
  dos_map_drive('T', folder.path().string());
  // DOS error 2 is file not found and 5 is access denied, which a folder gives.
  for (const auto& [name, code] : {std::pair{"T:\\missing.dll", 2}, std::pair{"T:\\Folder", 5}}) {
    OFSTRUCT info;
    EXPECT_EQ(OpenFile(name, &info, OF_READ), HFILE_ERROR) << name;
    EXPECT_EQ(info.nErrCode, code) << name;
  }
}

TEST(OpenFile, CutsTheNameToItsField) {
  TempFolder folder;
  // The relative name alone takes 60 + 1 + 60 + 1 + 60 + 4 = 186 characters.
  const std::string deep = std::string(60, 'a') + "/" + std::string(60, 'b') + "/" + std::string(60, 'c') + ".dll";
  const std::string native = folder.write(deep, "x");
  dos_map_drive('T', folder.path().string());
  OFSTRUCT info;
  std::memset(&info, 0x55, sizeof info);
  std::string dos = "T:\\" + deep;
  for (char& c : dos)
    if (c == '/') c = '\\';
  const HFILE file = OpenFile(dos.c_str(), &info, OF_READ);
  ASSERT_NE(file, HFILE_ERROR);
  _lclose(file);
  ASSERT_GT(native.size(), sizeof info.szPathName);
  // One byte of the field goes to the terminator, so the name keeps its front part.
  EXPECT_EQ(std::string(info.szPathName), native.substr(0, sizeof info.szPathName - 1));
}

TEST(Lstrcpy, CopiesAndReturnsTheDestination) {
  char dest[8] = "xxxxxxx";
  EXPECT_EQ(lstrcpyA(dest, "abc"), dest);
  EXPECT_STREQ(dest, "abc");
  // A null source gives null and must leave the earlier text in place.
  EXPECT_EQ(lstrcpyA(dest, nullptr), nullptr);
  EXPECT_STREQ(dest, "abc");
}

}  // namespace
