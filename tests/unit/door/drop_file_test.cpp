// Each drop-file kind read as hosts write it, and the refusals: a table of
// files with what the door takes from each, or the one line it refuses
// the file with.
#include "emulator/terminal/drop_file.h"

#include "tests/support/temp_folder.h"
#include "tests/unit/door/drop_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ventarw::terminal;

// A fixed year keeps the expected dates the same whenever the tests run, since two-digit years are
// read relative to it.
const DropFileOptions kIn2027{2027};

// An absent date prints as "-", so a field that was left out shows in the expected line and cannot
// pass for a date.
std::string date_text(const std::optional<ventarw::DateTime>& date) {
  if (!date) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", date->year, date->month, date->day);
  return text;
}

// A template because the optional numbers differ in type. Absent and negative stay apart:
// "handle=-" is a file that gives no handle, "handle=-1" one that gives -1.
template <class T>
std::string number_text(const std::optional<T>& value) {
  return value ? std::to_string(*value) : "-";
}

// Every field of the value on one line, for a table's expected column.
std::string summary(const DropFile& file) {
  // Indexed by the numeric value of the comm type, so the names must stay in the order of those
  // values, and a new comm type needs a name here.
  constexpr const char* kComm[] = {"local", "serial", "telnet"};
  std::string out = kind_title(file.kind);
  out += std::string(" ") + kComm[static_cast<int>(file.comm)] + " handle=" + number_text(file.handle);
  // The full name, then its two parts. The split falls at the last blank: "Mary Ann Smith" gives
  // "Mary Ann" and "Smith", while "Sysop" is a first name with an empty last name.
  out += " id=" + number_text(file.user_id) + " name=" + file.real_name + "|" + file.first + "|" + file.last;
  out += " alias=" + file.handle_name + " city=" + file.city + " phones=" + file.phone_home + "|" + file.phone_work;
  out += " level=" + number_text(file.security_level) + " calls=" + number_text(file.times_on);
  out += " last=" + date_text(file.last_call) + " birth=" + date_text(file.birth) +
         " expires=" + date_text(file.expiration);
  // Seconds whatever unit the file uses: 126 minutes in DOOR32.SYS become 7560, while CHAIN.TXT
  // gives 86220 seconds directly. 4294967295 minutes times 60 does not fit in 32 bits, so the
  // expected value stays at 4294967295 and does not wrap.
  out += " seconds=" + std::to_string(file.seconds_left);
  out += file.emulation == Emulation::Ansi ? " ANSI " : " ASCII ";
  // DOOR32.SYS and DORINFO give no screen size and are expected as 80x25. The node comes from the
  // file's text or, for DORINFO, from its name: 3 gives 3 and A gives 10, but 1 gives none, as
  // some hosts write that name on every node.
  out += std::to_string(file.columns) + "x" + std::to_string(file.rows) + " node=" + number_text(file.node);
  // The count takes in comment lines after the last field: eleven fields and two more lines make
  // 13.
  out += " lines=" + std::to_string(file.line_count);
  return out;
}

// The bytes are parsed from memory under the given name, without a file on disk. The name decides
// the kind, in upper or lower case, and may carry a folder in front.
struct ReadCase {
  const char* what;
  const char* name;
  std::string bytes;
  const char* expected;
};

std::vector<ReadCase> read_cases() {
  auto short_form = door_sys_52();
  short_form.resize(31);
  short_form[0] = "COM0:";
  short_form[19] = "NG";
  short_form.push_back("; written by the board for node 2");
  short_form.push_back("");
  short_form.push_back("; password line: never read");
  auto odd = door_sys_52();
  // The parser keeps the host's spelling, upper case included; choosing between it and an older
  // spelling is left to the record refresh.
  odd[9] = "NILS BERG";
  odd[15] = "many";  // times on: no number, left out
  odd[17] = "0";     // seconds that do not agree with the minutes
  odd[18] = "30";
  // The minutes win over the 0 seconds above: 30 * 60 = 1800.
  odd[19] = "rip";
  // Lower case on purpose: the code is accepted in either case and counts as ANSI.
  odd[20] = "0";                                  // no screen size: 80 x 25
  odd[24] = "00/00/00";                           // no expiration
  odd[31] = "02/30/88";                           // no such day
  odd[35] = "";                                   // no alias: the C family writes none
  // The length has to be given, because a plain literal would end at the zero byte after "Port".
  // Its 12 bytes lose the zero and the escape, which leaves "Port Ellis".
  odd[10] = std::string("Port\0 El\x1blis", 12);  // control characters are left out
  return {
      {"DOOR32.SYS in lower case, telnet with a socket, Avatar", "door32.sys",
       lines({"2", "7", "38400", "Board 3.20", "57", "Nils Berg", "nb", "110", "126", "2", "3"}),
       "DOOR32.SYS telnet handle=7 id=57 name=Nils Berg|Nils|Berg alias=nb city= phones=| level=110 calls=- "
       "last=- birth=- expires=- seconds=7560 ANSI 80x25 node=3 lines=11"},
      {"DOOR32.SYS local, ASCII, LF alone, no last line end", "DOOR32.SYS",
       lines({"0", "-1", "0", "Board", "1", "Sysop", "", "255", "60", "0", "1"}, "\n", false),
       "DOOR32.SYS local handle=-1 id=1 name=Sysop|Sysop| alias= city= phones=| level=255 calls=- last=- birth=- "
       "expires=- seconds=3600 ASCII 80x25 node=1 lines=11"},
      {"DOOR32.SYS with more minutes than seconds can count", "DOOR32.SYS",
       lines({"0", "-1", "0", "Board", "1", "Sysop", "", "255", "4294967295", "0", "1"}),
       "DOOR32.SYS local handle=-1 id=1 name=Sysop|Sysop| alias= city= phones=| level=255 calls=- last=- birth=- "
       "expires=- seconds=4294967295 ASCII 80x25 node=1 lines=11"},
      {"DOOR32.SYS with comments after the last line, blanks around fields, a byte-order mark", "Door32.Sys",
       "\xEF\xBB\xBF" +
           lines({" 2 ", "-1", "0", "Board", " 57", "Mary Ann Smith ", "mas", "10", "5", "4", "12", "; comment", "x"}),
       "DOOR32.SYS telnet handle=-1 id=57 name=Mary Ann Smith|Mary Ann|Smith alias=mas city= phones=| level=10 "
       "calls=- last=- birth=- expires=- seconds=300 ANSI 80x25 node=12 lines=13"},
      {"DOOR.SYS in 52 lines", "DOOR.SYS", joined(door_sys_52()),
       "DOOR.SYS serial handle=- id=57 name=Nils Berg|Nils|Berg alias=nb city=Port Ellis "
       "phones=555-0134|555-0188 level=110 calls=1456 last=1988-03-14 birth=1988-10-22 expires=1999-01-01 "
       "seconds=7560 ANSI 80x23 node=2 lines=52"},
      {"DOOR.SYS in 31 lines, local, plain, comments after it", "door.sys", joined(short_form, "\n"),
       "DOOR.SYS local handle=- id=57 name=Nils Berg|Nils|Berg alias= city=Port Ellis "
       "phones=555-0134|555-0188 level=110 calls=1456 last=1988-03-14 birth=- expires=1999-01-01 "
       "seconds=7560 ASCII 80x23 node=2 lines=34"},
      {"DOOR.SYS with odd values", "DOOR.SYS", joined(odd) + "\x1A",
       "DOOR.SYS serial handle=- id=57 name=NILS BERG|NILS|BERG alias= city=Port Ellis "
       "phones=555-0134|555-0188 level=110 calls=- last=1988-03-14 birth=- expires=- "
       "seconds=1800 ANSI 80x25 node=2 lines=52"},
      {"CHAIN.TXT in upper case, local, a large screen", "chain.txt",
       lines({"27",  "EVAH", "EVA HOLM", "",      "25", "M",     "100",          "10/14/91",   "132",      "43",
              "255", "0",    "1",        "1",     "1",  "86220", "C:\\GFILES\\", "C:\\DATA\\", "NODE.LOG", "",
              "KB",  "0",    "Board",    "Sysop", "0",  "0",     "1079",         "19",         "2",        "2",
              "8N1"}),
       "CHAIN.TXT local handle=- id=27 name=EVA HOLM|EVA|HOLM alias=EVAH city= phones=| level=255 calls=- "
       "last=1991-10-14 birth=- expires=- seconds=86220 ANSI 132x43 node=- lines=31"},
      {"CHAIN.TXT remote, no ANSI", "CHAIN.TXT",
       lines({"27", "EVAH", "Eva Holm", "",  "25",  "M", "100", "10/14/91", "80", "25",    "255",
              "0",  "0",    "0",        "1", "600", "",  "",    "",         "",   "38400", "1"}),
       "CHAIN.TXT serial handle=- id=27 name=Eva Holm|Eva|Holm alias=EVAH city= phones=| level=255 calls=- "
       "last=1991-10-14 birth=- expires=- seconds=600 ASCII 80x25 node=- lines=22"},
      {"DORINFO3.DEF: node 3, no record number", "DORINFO3.DEF",
       lines({"Harbour Lights BBS", "Sys", "Op", "COM1", "2400 BAUD,N,8,1", "0", "OLE", "VIK", "Norby", "2", "10", "60",
              "-1"}),
       "DORINFO#.DEF serial handle=- id=- name=OLE VIK|OLE|VIK alias= city=Norby phones=| "
       "level=10 calls=- last=- birth=- expires=- seconds=3600 ANSI 80x25 node=3 lines=13"},
      {"DORINFO1.DEF: written so on every node, local, plain", "dorinfo1.def",
       lines({"Board", "Sys", "Op", "COM0", "0 BAUD,N,8,1", "0", "Ann", "", "", "0", "20", "15", "-1"}),
       "DORINFO#.DEF local handle=- id=- name=Ann|Ann| alias= city= phones=| level=20 calls=- last=- birth=- "
       "expires=- seconds=900 ASCII 80x25 node=- lines=13"},
      {"DORINFOA.DEF: node 10", "/bbs/node10/dorinfoa.def",
       lines({"Board", "Sys", "Op", "COM2:", "", "0", "Ann", "Lee", "", "1", "", "15"}),
       "DORINFO#.DEF serial handle=- id=- name=Ann Lee|Ann|Lee alias= city= phones=| level=- calls=- last=- "
       "birth=- expires=- seconds=900 ANSI 80x25 node=10 lines=12"},
  };
}

TEST(DropFileRead, EachKindAsHostsWriteIt) {
  for (const ReadCase& c : read_cases()) {
    // Names the row in a failure, since the rows share one assertion.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(summary(parse_drop_file(c.name, c.bytes, kIn2027)), c.expected);
  }
}

// A two-digit year: dates of the past in the century before this year,
// an expiration date within 50 years back and 49 ahead.
TEST(DropFileRead, TwoDigitYearsAreReadAroundThisYear) {
  struct Case {
    const char* last_call;
    const char* birth;
    const char* expiration;
    const char* expected;  // last, birth, expires
  };
  // With 2027 as this year, a last call in 27 is 2027 but one in 28 would lie ahead, so it is
  // 1928. An expiration in 76 is 49 years ahead and stays 2076; 77 would be 50 ahead and becomes
  // 1977. Dashes, single digits and a four-digit year are read too.
  const Case cases[] = {
      {"01/05/27", "05/01/30", "12/31/40", "2027-01-05 1930-05-01 2040-12-31"},
      {"12-31-26", "1-2-03", "01/01/76", "2026-12-31 2003-01-02 2076-01-01"},
      {"05/01/28", "02/29/2000", "01/01/77", "1928-05-01 2000-02-29 1977-01-01"},
  };
  for (const Case& c : cases) {
    auto file = door_sys_52();
    file[16] = c.last_call;
    file[31] = c.birth;
    file[24] = c.expiration;
    const DropFile read = parse_drop_file("DOOR.SYS", joined(file), kIn2027);
    EXPECT_EQ(date_text(read.last_call) + " " + date_text(read.birth) + " " + date_text(read.expiration), c.expected)
        << c.last_call << " " << c.birth << " " << c.expiration;
  }
}

// The result does not hang on the day the test runs: 88 is read as 1988 for any clock year from
// 1988 to 2087.
TEST(DropFileRead, WithoutAYearTheClocksYearIsTaken) {
  const DropFile file = parse_drop_file("DOOR.SYS", joined(door_sys_52()), DropFileOptions{});
  EXPECT_EQ(date_text(file.last_call), "1988-03-14");
}

// The search sees what summary() prints, so a text field added to DropFile has to be added there
// too, or a password in it would go unnoticed here.
TEST(DropFileRead, NoFieldHoldsThePassword) {
  const DropFile file = parse_drop_file("DOOR.SYS", joined(door_sys_52()), kIn2027);
  EXPECT_EQ(summary(file).find("SECRETPW"), std::string::npos);
}

struct RefuseCase {
  const char* name;
  std::string bytes;
  const char* expected;
};

// Fields the door needs, such as the record number, refuse the file when they cannot be read;
// others, such as the number of calls, are left out, as the odd values above show. The message
// starts with the name as it was passed in, folder included.
TEST(DropFileRead, RefusesWithOneLineNamingFileAndLine) {
  auto door_sys = door_sys_52();
  door_sys[25] = "";
  auto graphics = door_sys_52();
  graphics[19] = "HI";
  const std::string door32 = lines({"2", "7", "38400", "Board", "57", "Nils", "nb", "110", "126", "1", "3"});
  const RefuseCase cases[] = {
      {"notes.txt", door32,
       "notes.txt: not a drop file: its name is none of DOOR32.SYS, DOOR.SYS, CHAIN.TXT, DORINFO1.DEF "
       "(DORINFO#.DEF, # a node 1-9 or A-Z), in any case"},
      {"DORINFO0.DEF", door32,
       "DORINFO0.DEF: not a drop file: its name is none of DOOR32.SYS, DOOR.SYS, CHAIN.TXT, "
       "DORINFO1.DEF (DORINFO#.DEF, # a node 1-9 or A-Z), in any case"},
      {"DOOR32.SYS", lines({"2", "7", "38400", "Board", "abc", "Nils", "nb", "110", "126", "1", "3"}),
       "DOOR32.SYS line 5: the user's record number is \"abc\", not a number from 1 up"},
      {"DOOR32.SYS", lines({"2", "7", "38400", "Board", "0", "Nils", "nb", "110", "126", "1", "3"}),
       "DOOR32.SYS line 5: the user's record number is \"0\", not a number from 1 up"},
      {"door32.sys", lines({"3", "7", "38400", "Board", "57", "Nils", "nb", "110", "126", "1", "3"}),
       "door32.sys line 1: the comm type is \"3\", not a number from 0 to 2"},
      {"DOOR32.SYS", lines({"2", "socket", "38400", "Board", "57", "Nils", "nb", "110", "126", "1", "3"}),
       "DOOR32.SYS line 2: the comm handle is \"socket\", not a number"},
      {"DOOR32.SYS", lines({"2", "7", "38400", "Board", "57", "Nils", "nb", "110", "126", "5", "3"}),
       "DOOR32.SYS line 10: the emulation is \"5\", not a number from 0 to 4"},
      {"DOOR32.SYS", lines({"2", "7", "38400", "Board", "57", "Nils", "nb"}),
       "DOOR32.SYS line 9: the file ends before the time left in minutes (it has 7 lines)"},
      {"DOOR32.SYS", "", "DOOR32.SYS line 1: the file ends before the comm type (it has 0 lines)"},
      {"DOOR32.SYS", lines({"2", "7", "38400", "Board", "57", "Nils", "nb", "110", "\x1b[2J", "1", "3"}),
       // The text is quoted as it is: the command's error line escapes it.
       "DOOR32.SYS line 9: the time left in minutes is \"\x1b[2J\", not a number"},
      {"/bbs/node1/DOOR.SYS", joined(door_sys),
       "/bbs/node1/DOOR.SYS line 26: the user's record number is empty, not a number from 1 up"},
      {"DOOR.SYS", joined(graphics), "DOOR.SYS line 20: the emulation is \"HI\", not GR, NG, 7E or RIP"},
      {"DOOR.SYS", door32, "DOOR.SYS line 1: the port is \"2\", not a port COMn: (COM0: when local)"},
      {"CHAIN.TXT", lines({"27", "EVAH", "Eva", "", "25", "M", "100", "10/14/91", "80", "25", "255", "0", "0", "yes"}),
       "CHAIN.TXT line 14: the emulation is \"yes\", not 1 or 0"},
      {"DORINFO1.DEF", lines({"Board", "Sys", "Op", "COM0", "", "0", "Ann", "Lee", "", "1", "20", "sixty", "-1"}),
       "DORINFO1.DEF line 12: the time left in minutes is \"sixty\", not a number"},
      {"DOOR32.SYS", std::string(kDropFileLimit + 1, '1'), "DOOR32.SYS: more than 64 KiB, too large for a drop file"},
  };
  for (const RefuseCase& c : cases) {
    try {
      parse_drop_file(c.name, c.bytes, kIn2027);
      // Reached when the parser accepts the file, which would otherwise pass silently.
      ADD_FAILURE() << "read: " << c.expected;
    } catch (const DropFileError& error) {
      EXPECT_EQ(std::string(error.what()), c.expected);
    }
  }
}

TEST(DropFileRead, ReadsTheFileAtItsPath) {
  TempFolder folder;
  const std::string path =
      folder.write("node3/door32.sys", lines({"2", "7", "38400", "Board", "57", "Nils", "nb", "110", "9", "1", "3"}));
  const DropFile file = read_drop_file(path, kIn2027);
  // An empty optional compares unequal to a number, so a missing record number fails here without
  // being dereferenced.
  EXPECT_EQ(file.user_id, 57u);
  EXPECT_EQ(file.seconds_left, 540u);
  try {
    // The folder exists and holds door32.sys, so it is the file itself that is missing, and the
    // system's own reason has to reach the message.
    read_drop_file(folder.native("node3/DOOR.SYS"), kIn2027);
    ADD_FAILURE() << "a missing file was read";
  } catch (const DropFileError& error) {
    EXPECT_EQ(std::string(error.what()),
              folder.native("node3/DOOR.SYS") + ": cannot be opened: No such file or directory");
  }
}

}  // namespace
