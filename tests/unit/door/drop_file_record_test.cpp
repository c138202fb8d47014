// The caller's record refreshed from a drop file: made when the door has
// none, each text cut to its field in the board's code page, and the
// record's own values kept where the drop file says nothing new.
#include "emulator/terminal/drop_file_record.h"

#include "tests/unit/door/drop_files.h"

#include <gtest/gtest.h>

namespace {

using namespace ventarw;
using namespace ventarw::terminal;

const DropFileOptions kIn2027{2027};
const CodePage kCp437 = CodePage::named("437");
const CodePage kCp1252 = CodePage::named("1252");
const CodePage kUtf8 = CodePage::named("UTF-8");

std::uint32_t day(unsigned year, unsigned month, unsigned d) {
  return encode_host_date(
      DateTime{static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month), static_cast<std::uint16_t>(d)});
}

DropFile door_sys(const std::vector<std::string>& texts) { return parse_drop_file("DOOR.SYS", joined(texts), kIn2027); }

TEST(DropFileRecord, MakesANewRecordFromTheDropFile) {
  const RecordRefresh refresh = refresh_user_record(door_sys(door_sys_52()), 57, std::nullopt, kCp437, kCp437);
  EXPECT_TRUE(refresh.made);
  EXPECT_TRUE(refresh.kept.empty());
  UserRecord expected;
  expected.ID = 57;
  expected.FIRST = "Nils";
  expected.LAST = "Berg";
  expected.HANDLE = "nb";
  expected.CITY = "Port Ellis";
  expected.PHONEHOME = "555-0134";
  expected.PHONEWORK = "555-0188";
  expected.BIRTH = day(1988, 10, 22);
  expected.LASTCALL = day(1988, 3, 14);
  expected.EXPIRATION = day(1999, 1, 1);
  expected.TOTALCALL = 1456;
  expected.DAYTIMELEFT = 126;
  EXPECT_EQ(refresh.record, expected);
}

TEST(DropFileRecord, KeepsWhatTheDropFileDoesNotChange) {
  UserRecord old;
  old.ID = 57;
  old.FIRST = "Nils";
  old.LAST = "Berg";
  old.HANDLE = "rg";
  old.CITY = "Dallas";
  old.COMPANY = "Acme";
  old.BALANCE = 40;
  old.BIRTH = day(1970, 1, 2);
  auto texts = door_sys_52();
  texts[9] = "NILS BERG";  // the host's upper case: the record's spelling stays
  texts[35] = "";          // no alias: the record's handle stays
  texts[31] = "00/00/00";  // no birth date: the record's stays
  texts[15] = "70000";     // calls beyond the field's 16 bits
  const RecordRefresh refresh = refresh_user_record(door_sys(texts), 57, old, kCp437, kCp437);
  EXPECT_FALSE(refresh.made);
  UserRecord expected = old;
  expected.CITY = "Port Ellis";
  expected.PHONEHOME = "555-0134";
  expected.PHONEWORK = "555-0188";
  expected.LASTCALL = day(1988, 3, 14);
  expected.EXPIRATION = day(1999, 1, 1);
  expected.TOTALCALL = 65535;
  expected.DAYTIMELEFT = 126;
  EXPECT_EQ(refresh.record, expected);
}

// The drop file's bytes are code page 437 here; the record holds them in
// the board's code page, cut at its field's width in characters.
TEST(DropFileRecord, TextsBecomeTheBoardsCodePageCutToTheirWidth) {
  struct Case {
    const char* what;
    const CodePage& board;
    std::string name;
    std::string first;
    std::string last;
  };
  const Case cases[] = {
      {"the same code page: bytes as they are", kCp437, "J\x81rgen M\x81ller", "J\x81rgen", "M\x81ller"},
      {"437 to 1252", kCp1252, "J\x81rgen M\x81ller", "J\xFCrgen", "M\xFCller"},
      {"437 to UTF-8", kUtf8, "J\x81rgen M\x81ller", "J\xC3\xBCrgen", "M\xC3\xBCller"},
      {"cut to 19 characters", kCp1252, "Maximiliana-Josefina-Theodora X", "Maximiliana-Josefin", "X"},
      // 17 letters and a two-byte character fill the 19 bytes; with 18 the character is left out whole
      {"cut at a character in UTF-8", kUtf8, "Aaaaaaaaaaaaaaaaa\x81 X", "Aaaaaaaaaaaaaaaaa\xC3\xBC", "X"},
      {"no half character in UTF-8", kUtf8, "Aaaaaaaaaaaaaaaaaa\x81 X", "Aaaaaaaaaaaaaaaaaa", "X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto texts = door_sys_52();
    texts[9] = c.name;
    const RecordRefresh refresh = refresh_user_record(door_sys(texts), 57, std::nullopt, kCp437, c.board);
    EXPECT_EQ(refresh.record.FIRST, c.first);
    EXPECT_EQ(refresh.record.LAST, c.last);
  }
}

TEST(DropFileRecord, AFieldTheBoardCannotHoldIsKeptAndSaid) {
  UserRecord old;
  old.ID = 57;
  old.CITY = "Athens";
  auto texts = door_sys_52();
  texts[10] = "\xE0thens";  // an alpha in code page 437, which 1252 lacks
  const RecordRefresh refresh = refresh_user_record(door_sys(texts), 57, old, kCp437, kCp1252);
  EXPECT_EQ(refresh.record.CITY, "Athens");
  ASSERT_EQ(refresh.kept.size(), 1u);
  EXPECT_EQ(refresh.kept[0], "the record's CITY is kept as it was: \"\xCE\xB1\" (U+03B1) is not in code page 1252");
}

TEST(DropFileRecord, DorInfoGivesTheNamesApartAndTheIdComesFromTheCaller) {
  const DropFile file = parse_drop_file(
      "DORINFO2.DEF",
      lines({"Board", "Sys", "Op", "COM1", "", "0", "Jose", "de la Cruz", "Town", "1", "10", "45", "-1"}), kIn2027);
  ASSERT_FALSE(file.user_id.has_value());
  const RecordRefresh refresh = refresh_user_record(file, 9, std::nullopt, kCp437, kCp437);
  EXPECT_EQ(refresh.record.ID, 9u);
  EXPECT_EQ(refresh.record.FIRST, "Jose");
  EXPECT_EQ(refresh.record.LAST, "de la Cruz");
  EXPECT_EQ(refresh.record.CITY, "Town");
  EXPECT_EQ(refresh.record.DAYTIMELEFT, 45);
}

}  // namespace
