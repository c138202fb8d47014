// `ventarw preview` as an author runs it: the dialog the module builds, its
// layout problems on standard output, and its picture from headless Chromium.
#include "tests/integration/ventarw_fixture.h"

#include <cstdint>

namespace {

// Width and height from a PNG file's header, or 0 x 0 when it is no PNG.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& bytes) {
  // The hex escapes end where they should because "P" and the backslash are not hex digits; a
  // letter from A to F straight after one would be swallowed into it.
  const std::string signature = "\x89PNG\r\n\x1a\n";
  // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type, then
  // width at 16 and height at 20. Checking this first keeps be32 inside the string.
  if (bytes.size() < 24 || bytes.compare(0, signature.size(), signature) != 0) return {0, 0};
  auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    // Without the cast a byte from 0x80 up could be sign-extended and spoil the higher bytes. The
    // bytes 00 00 03 76 give 3 * 256 + 118 = 886.
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

class Preview : public VentarwRun {
 protected:
  Outcome preview(const std::string& dialog, std::vector<std::string> more = {}) const {
    std::vector<std::string> args{"--drive", "C=" + drive_c, dialog};
    args.insert(args.end(), more.begin(), more.end());
    return with_db({"preview"}, args);
  }
};

TEST_F(Preview, DrawsTheRegistrationDialogWithoutProblems) {
  use_example("registration");
  const std::string png = work.native("dialog.png");
  const Outcome shown = preview("C:\\REGISTER.DLG", {"--png", png});
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_EQ(shown.out, "");
  // The window that shows the 270 x 250 dialog at three pixels per unit.
  EXPECT_EQ(png_size(read_bytes(png)), (std::pair<std::uint32_t, std::uint32_t>{886, 890}));
  EXPECT_FALSE(std::filesystem::exists(drive_c + "/ANSWERS.TXT"));
}

TEST_F(Preview, ListsOverlappingAndOffDialogItems) {
  work.write("users.json", R"({"ID": 5, "FIRST": "Ann"})");
  ASSERT_EQ(with_db({"users", "import"}, {work.native("users.json")}).exit_code, 0);
  // "Name" covers x 5 to 35 and the check box 30 to 60, so they share 30 to 35; the edit box
  // starts at 40 and meets the check box too. The button ends at 80 + 40 = 120 and 50 + 15 = 65,
  // outside 100x60. The SB item lies under the others and must give no warning.
  work.write("C/D.DLG",
             "DS,1,10,10,100,60,Crowded\r\nSB,1,1,98,20\r\nLT,5,5,30,1,Name\r\nEB,1,40,5,50,20,1,UD,FIRST\r\n"
             "CB,2,30,8,30,1,Over\r\nBS,80,50,OK,OK\r\n");
  const Outcome shown = preview("C:\\D.DLG");
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_EQ(
      shown.out,
      "C/D.DLG:3: warning: static text \"Name\" at 5,5 30x10 overlaps check box 2 \"Over\" at 30,8 30x8 (line 5) "
      "(C:\\D.DLG)\n"
      "C/D.DLG:4: warning: edit box 1 at 40,5 50x13 overlaps check box 2 \"Over\" at 30,8 30x8 (line 5) (C:\\D.DLG)\n"
      "C/D.DLG:6: warning: button \"OK\" at 80,50 40x15 reaches past the dialog's 100x60 (C:\\D.DLG)\n");
}

TEST_F(Preview, ItemTextsInWarningsShowTheirControlCharactersEscaped) {
  work.write("users.json", R"({"ID": 5})");
  ASSERT_EQ(with_db({"users", "import"}, {work.native("users.json")}).exit_code, 0);
  // The check box ends at 80 + 30 = 110, past the width of 100, which brings its text into a
  // warning. ESC [2J clears a terminal's screen when printed raw.
  work.write("C/D.DLG", "DS,1,10,10,100,60,T\r\nCB,2,80,50,30,1,O\x1b[2Jv\xe9r\r\nBS,10,30,OK,OK\r\n");
  const Outcome shown = preview("C:\\D.DLG");
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  // The item's 1252 byte E9 shows decoded, as UTF-8.
  EXPECT_EQ(shown.out,
            "C/D.DLG:2: warning: check box 2 \"O\\033[2Jv\xc3\xa9r\" at 80,50 30x8 reaches past the dialog's 100x60 "
            "(C:\\D.DLG)\n");
}

TEST_F(Preview, ScriptThatBuildsNoDialogIsAnError) {
  work.write("users.json", R"({"ID": 5})");
  ASSERT_EQ(with_db({"users", "import"}, {work.native("users.json")}).exit_code, 0);
  // The 0 stands where the other scripts here have 10, and it keeps the dialog from being built.
  // That is an error with status 1, while layout warnings leave the status at 0.
  work.write("C/D.DLG", "DS,1,0,10,100,60,Broken\r\n");
  const Outcome shown = preview("C:\\D.DLG");
  EXPECT_EQ(shown.exit_code, 1);
  EXPECT_NE(shown.err.find("builds no dialog"), std::string::npos) << shown.err;
}

}  // namespace
