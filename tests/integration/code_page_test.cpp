// The board's code page through `ventarw run`: answers.json is UTF-8, and
// what the module reads and writes are bytes of CODEPAGE: F8 and E9 for
// "ø" and "é" under 1252, their UTF-8 under UTF-8. A character the code
// page lacks stops the run before anything is written.
#include "tests/integration/ventarw_fixture.h"

#include <filesystem>

namespace {

constexpr const char* kCafe = "C:\\CAFE.DLG,C:\\CAFE.RES";

class CodePageRun : public VentarwRun {
 protected:
  void SetUp() override {
    work.copy_in(std::string(VENTARW_FIXTURES) + "/code_page", "C");
    ASSERT_EQ(with_db({"users", "import"}, {drive_c + "/users.json"}).exit_code, 0);
  }
  void set_code_page(const std::string& spelling) {
    work.write("settings.json", "{\"CODEPAGE\": \"" + spelling + "\"}");
    const Outcome imported = with_db({"settings", "import"}, {work.native("settings.json")});
    ASSERT_EQ(imported.exit_code, 0) << imported.err;
  }
  Outcome run() const { return run_slot({"--answers", drive_c + "/answers.json"}, kCafe); }
  std::string written() const { return read_bytes(drive_c + "/ANSWERS.TXT"); }
};

TEST_F(CodePageRun, Under1252TheAnswersAreWrittenAsF8AndE9) {
  const Outcome ran = run();
  ASSERT_EQ(ran.exit_code, 0) << ran.err;
  EXPECT_EQ(ran.err, "");
  // Box 3 takes six characters; the list entry is matched as the file holds it.
  EXPECT_EQ(written(),
            "Where: Troms\xF8 caf\xE9\r\n"
            "Short: Troms\xF8\r\n"
            "Caf\xE9: Troms\xF8 caf\xE9\r\n");
}

TEST_F(CodePageRun, UnderUtf8TheAnswersAreWrittenAsUtf8AndABoxCutsNoCharacterInTwo) {
  set_code_page("utf8");
  work.write("C/PLACES.LST", "Bod\xC3\xB8\r\nKirkenes\r\nTroms\xC3\xB8 caf\xC3\xA9\r\n");
  const Outcome ran = run();
  ASSERT_EQ(ran.exit_code, 0) << ran.err;
  // Six bytes of "Tromsø" end inside "ø": the box keeps "Troms". The result
  // script's own label is its 1252 byte, written as it stands.
  EXPECT_EQ(written(),
            "Where: Troms\xC3\xB8 caf\xC3\xA9\r\n"
            "Short: Troms\r\n"
            "Caf\xE9: Troms\xC3\xB8 caf\xC3\xA9\r\n");
}

TEST_F(CodePageRun, ACharacterTheCodePageLacksStopsTheRunBeforeAnythingIsWritten) {
  set_code_page("CP437");  // 437 has "é" but no "ø"
  const Outcome ran = run();
  EXPECT_EQ(ran.exit_code, 1);
  EXPECT_EQ(ran.err, "ventarw: error: " + drive_c +
                         "/answers.json: dialog 1: item 1: \"\xC3\xB8\" (U+00F8) is not in code page 437\n");
  EXPECT_FALSE(std::filesystem::exists(drive_c + "/ANSWERS.TXT"));
}

TEST_F(CodePageRun, AListEntryIsMatchedAfterEncoding) {
  // Under 850 "Tromsø café" is 9B and 82, which the 1252 list file does not hold.
  set_code_page("850");
  const Outcome ran = run();
  EXPECT_EQ(ran.exit_code, 1);
  EXPECT_NE(ran.err.find(": item 2 holds no entry \"Troms\xC3\xB8 caf\xC3\xA9\""), std::string::npos) << ran.err;
  EXPECT_FALSE(std::filesystem::exists(drive_c + "/ANSWERS.TXT"));
}

TEST_F(CodePageRun, SettingsKeepTheCodePageByItsNameAndRefuseOneUnknown) {
  set_code_page("windows-1252");
  Outcome shown = with_db({"settings", "show"}, {});
  EXPECT_EQ(nlohmann::json::parse(shown.out)["CODEPAGE"], "1252");

  work.write("bad.json", R"({"CODEPAGE": "latin1"})");
  const Outcome refused = with_db({"settings", "import"}, {work.native("bad.json")});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err, "ventarw: error: " + work.native("bad.json") +
                             ": CODEPAGE: \"latin1\" is no code page ventarw knows; give 437, 850, 852, 860, 863, "
                             "865, 866, 1250, 1251, 1252 or UTF-8\n");
  shown = with_db({"settings", "show"}, {});
  EXPECT_EQ(nlohmann::json::parse(shown.out)["CODEPAGE"], "1252") << "the refused import changed nothing";
}

TEST_F(CodePageRun, CheckTakesTheCodePageFromTheDatabase) {
  const auto check = [&](const std::string& database) {
    return ventarw({"check", "--db", database, "--drive", "C=" + drive_c, "C:\\CAFE.DLG", "C:\\CAFE.RES"});
  };
  Outcome checked = check(db);
  EXPECT_EQ(checked.out, "") << "the fixture is clean under 1252";
  set_code_page("UTF-8");
  checked = check(db);
  EXPECT_NE(
      checked.out.find("C/CAFE.DLG:1: warning: byte 0xE9 at column 23 is not text of UTF-8 (the CODEPAGE setting): "
                       "a caller sees U+FFFD [code-page] (C:\\CAFE.DLG)\n"),
      std::string::npos)
      << checked.out;
  EXPECT_NE(checked.out.find("C/PLACES.LST:1: warning: byte 0xF8"), std::string::npos) << checked.out;
  // A database that is not there is not made: its board has the default code page.
  checked = check(work.native("none.db"));
  EXPECT_EQ(checked.exit_code, 0) << checked.err;
  EXPECT_EQ(checked.out, "");
  EXPECT_FALSE(std::filesystem::exists(work.native("none.db")));
}

TEST_F(CodePageRun, RecordTextsAreKeptInTheCodePage) {
  work.write("more.json", "{\"ID\": 58, \"FIRST\": \"Troms\xC3\xB8\"}");
  ASSERT_EQ(with_db({"users", "import"}, {work.native("more.json")}).exit_code, 0);
  EXPECT_EQ(user(58)["FIRST"], "Troms\xC3\xB8") << "shown decoded";
  // The module reads the record's bytes: F8 under 1252.
  work.write("C/NAME.RES", "CAFE,T,C:\\ANSWERS.TXT\r\nUI,FIRST\r\nEL,1\r\n");
  const Outcome ran = run_slot({"--user", "58"}, "C:\\CAFE.DLG,C:\\NAME.RES");
  ASSERT_EQ(ran.exit_code, 0) << ran.err;
  EXPECT_EQ(written(), "Troms\xF8\r\n");

  work.write("omega.json", "{\"ID\": 59, \"FIRST\": \"\xCE\xA9\"}");
  const Outcome refused = with_db({"users", "import"}, {work.native("omega.json")});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find(": record 1 (ID 59): FIRST: \"\xCE\xA9\" (U+03A9) is not in code page 1252"),
            std::string::npos)
      << refused.err;
}

TEST_F(CodePageRun, SettingTextsServedToTheModuleAreInTheCodePageTheFileChooses) {
  // CODEPAGE is taken first wherever the file has it: SYSTEMNAME is 865's 9B.
  work.write("settings.json",
             "{\"SYSTEMNAME\": \"Troms\xC3\xB8 BBS\", \"BROWSER\": \"/opt/\xC3\xB8/chromium\", \"CODEPAGE\": \"865\"}");
  ASSERT_EQ(with_db({"settings", "import"}, {work.native("settings.json")}).exit_code, 0);
  work.write("C/NAME.RES", "CAFE,T,C:\\ANSWERS.TXT\r\nSI,SYSTEMNAME\r\nEL,1\r\n");
  const Outcome ran = run_slot({}, "C:\\CAFE.DLG,C:\\NAME.RES");
  ASSERT_EQ(ran.exit_code, 0) << ran.err;
  EXPECT_EQ(written(), "Troms\x9B BBS\r\n");
  const nlohmann::json shown = nlohmann::json::parse(with_db({"settings", "show"}, {}).out);
  EXPECT_EQ(shown["SYSTEMNAME"], "Troms\xC3\xB8 BBS");
  EXPECT_EQ(shown["BROWSER"], "/opt/\xC3\xB8/chromium") << "a host path is kept as given";
}

}  // namespace
