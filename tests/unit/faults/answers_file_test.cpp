// The answers file failing under the writer: a full disk from the first
// byte, a file size limit reached in the middle of a run (and lifted again,
// so that a later write would land if the writer tried one), an answers
// file that cannot be opened at all (a folder, a device name, a link out of
// the drive), and names that must land on the drive whatever they look like.
#include "fault_fixture.h"
#include "tests/support/current_folder.h"
#include "tests/support/file_size_limit.h"

#include <ostream>

namespace {

using Lines = std::vector<std::string>;

const Lines kDialog = {"DS,1,1,1,100,100,T", "EB,1,1,1,50,100,1,TD,typed", "CB,3,1,1,50,1,Box"};

// Writes on both sides of the record commands, flushed by EL in between.
const Lines kBody = {
    "LT,first",
    "EL,1",
    "EB,1",
    "EL,2",
    "SV,CITY,LT,Bergen",
    "AV,BALANCE,5",
    "LT,after",
    "EL,1",
    "CN,NEXT.DLL,\"C:\\N.DLG,C:\\N.RES\"",
    "LT,last",
};

Lines script_of(const std::string& header, const Lines& body) {
  Lines lines{header};
  lines.insert(lines.end(), body.begin(), body.end());
  return lines;
}

class AnswersFileTest : public FaultTest {
 protected:
  void SetUp() override { ASSERT_EQ(build(kDialog), 0); }
  // What the record commands must have done whatever became of the file.
  void expect_record_commands_acted() {
    EXPECT_EQ(record().CITY, "Bergen");
    EXPECT_EQ(record().BALANCE, 105u);
    EXPECT_TRUE(traced_call("VNSLOTPLUGIN(\"NEXT.DLL\", \"C:\\\\N.DLG,C:\\\\N.RES\")"))
        << ::testing::PrintToString(calls());
  }
  void expect_no_command_ran() {
    EXPECT_EQ(record().CITY, "Oslo");
    EXPECT_EQ(record().BALANCE, 100u);
    EXPECT_FALSE(traced_call("VNSLOTPLUGIN"));
    EXPECT_FALSE(traced_call("VNGETTEXT"));
  }
};

// The answers file is /dev/full: every byte handed to the system fails. It
// is reached on drive D:, mapped to /dev; the numbered file through a link
// that stays inside drive R:, the file system's root.
struct DiskFullCase {
  const char* id;
  const char* header;  // {ans}: the folder ANS of drive C: as named on R:
};

// clang-format off
const DiskFullCase kDiskFullCases[] = {
  {"append_T",     "H,T,D:\\FULL"},
  {"rewrite_TO",   "H,to,D:\\FULL"},
  {"rewrite_E",    "H,E,D:\\full"},
  {"numbered_TU",  "H,TU,{ans}"},
};
// clang-format on

// Names the row and its input in test names and failure messages.
void PrintTo(const DiskFullCase& row, std::ostream* out) { *out << row.id << " " << row.header; }

class DiskFullTest : public AnswersFileTest, public ::testing::WithParamInterface<DiskFullCase> {
 protected:
  ~DiskFullTest() override { dos_map_drive('D', ""); }
};

TEST_P(DiskFullTest, RecordCommandsStillActAndDialogGivesTwo) {
  const DiskFullCase& c = GetParam();
  std::string header = c.header;
  const bool numbered = header.find("{ans}") != std::string::npos;
  if (numbered) {
    if (!links_followed()) GTEST_SKIP() << "the kernel follows no link beneath a root here";
    relative_link("ANS/57.1", "/dev/full");
    header.replace(header.find("{ans}"), 5, on_root_drive("ANS"));
  }
  dos_map_drive('D', "/dev");
  file("D.RES", script_of(header, kBody));
  EXPECT_EQ(dialog_closing(), 2) << header;
  expect_record_commands_acted();
  EXPECT_TRUE(slot().messages.empty());
  if (numbered) {
    EXPECT_EQ(bytes_of("ANS/recnum.dat"), "2");
  }
}

INSTANTIATE_TEST_SUITE_P(AnswersFile, DiskFullTest, ::testing::ValuesIn(kDiskFullCases),
                         [](const auto& row) { return std::string(row.param.id); });

// The file turns unwritable at the first flush, 10 bytes into the answers;
// the limit is lifted again at the check box read that follows, so a writer
// that kept writing would put "after" and "last" behind the cut.
struct SizeLimitCase {
  const char* id;
  const char* header;
  std::string old_bytes;  // the answers file before the run
  rlim_t limit;           // the largest file size allowed
  std::string expected;   // the answers file after it
};

// clang-format off
const SizeLimitCase kSizeLimitCases[] = {
  {"append_T",   "H,T,C:\\OUT.TXT",  "old;",         14, "old;0123456789"},
  {"rewrite_TO", "H,TO,C:\\OUT.TXT", "old contents", 10, "0123456789"},
};
// clang-format on

class SizeLimitTest : public AnswersFileTest, public ::testing::WithParamInterface<SizeLimitCase> {};

TEST_P(SizeLimitTest, LaterWritesHaveNoEffect) {
  const SizeLimitCase& c = GetParam();
  folder.write("OUT.TXT", c.old_bytes);
  file("D.RES", script_of(c.header, {"LT,0123456789abcdef", "EL,1", "CB,3,yes,no", "LT,after", "EL,1",
                                     "SV,CITY,LT,Bergen", "LT,last"}));
  std::uint16_t result = 0;
  {
    FileSizeLimit limit(c.limit);
    result = dialog_with_hook("VNGETCHECK", [&] { limit.lift(); });
  }
  EXPECT_EQ(result, 2);
  EXPECT_EQ(bytes_of("OUT.TXT"), c.expected);
  EXPECT_EQ(record().CITY, "Bergen");
}

INSTANTIATE_TEST_SUITE_P(AnswersFile, SizeLimitTest, ::testing::ValuesIn(kSizeLimitCases),
                         [](const auto& row) { return std::string(row.param.id); });

// No file may grow while the counter is rewritten (a full disk, a size
// limit): the counter keeps its value, so the next answer set takes the same
// number and the sequence goes on from there. Emptying the file first would
// have lost the counter and restarted the numbers at "57." and 1.
TEST_F(AnswersFileTest, CounterThatCannotBeRewrittenKeepsItsValue) {
  make_folder("ANS");
  folder.write("ANS/recnum.dat", "41");
  file("D.RES", script_of("H,TU,C:\\ANS", {"LT,answer", "EL,1", "SV,CITY,LT,Bergen"}));
  {
    FileSizeLimit limit(0);
    EXPECT_EQ(dialog_closing(), 2);
  }
  EXPECT_EQ(bytes_of("ANS/recnum.dat"), "41");
  EXPECT_EQ(bytes_of("ANS/57.41"), "");
  EXPECT_EQ(record().CITY, "Bergen");
  EXPECT_EQ(folder.names("ANS"), (std::vector<std::string>{"57.41", "recnum.dat"}))
      << "the counter's unwritten replacement is removed";

  EXPECT_EQ(dialog_closing(), 2);
  EXPECT_EQ(bytes_of("ANS/57.41"), "answer\r\n");
  EXPECT_EQ(bytes_of("ANS/recnum.dat"), "42");
}

// An answers file that cannot be opened: no command runs, the record
// commands neither; only a numbered file that cannot be opened is reported.
// A link out of the drive leads to a folder beside it that holds target.txt.
enum class Block { Folder, Missing, LinkOut, Device };

struct RefusedCase {
  const char* id;
  const char* header;
  Block block;
  const char* name;     // the folder or link made in drive C:
  const char* message;  // the text of "Can't Open File", or none
  const char* counter;  // what ANS\recnum.dat holds afterwards, or none when there is none
};

// clang-format off
const RefusedCase kRefusedCases[] = {
  {"append_T",          "H,T,C:\\OUT.TXT",      Block::Folder,  "OUT.TXT",  nullptr,            nullptr},
  {"rewrite_TO",        "H,TO,C:\\OUT.TXT",     Block::Folder,  "OUT.TXT",  nullptr,            nullptr},
  {"rewrite_E",         "H,E,C:\\OUT.TXT",      Block::Folder,  "OUT.TXT",  nullptr,            nullptr},
  {"numbered_TU",       "H,TU,C:\\ANS",         Block::Folder,  "ANS/57.1", "C:\\ANS\\57.1",   "2"},
  {"no_folder_T",       "H,T,C:\\NONE\\OUT.TXT", Block::Missing, "",        nullptr,            nullptr},
  {"link_out_T",        "H,T,C:\\OUT.TXT",      Block::LinkOut, "OUT.TXT",  nullptr,            nullptr},
  {"link_out_TO",       "H,TO,C:\\out.txt",     Block::LinkOut, "OUT.TXT",  nullptr,            nullptr},
  {"link_out_E",        "H,E,C:\\OUT.TXT",      Block::LinkOut, "OUT.TXT",  nullptr,            nullptr},
  {"link_out_TU_folder", "H,TU,C:\\ANS",        Block::LinkOut, "ANS",      "C:\\ANS\\57.1",   nullptr},
  {"link_out_TU_file",  "H,TU,C:\\ANS",         Block::LinkOut, "ANS/57.1", "C:\\ANS\\57.1",   "2"},
  {"con_T",             "H,T,CON",               Block::Device,  "",         nullptr,            nullptr},
  {"aux_TO",            "H,TO,C:\\AUX.TXT",     Block::Device,  "",         nullptr,            nullptr},
  {"prn_E",             "H,E,C:\\ANS\\prn",    Block::Device,  "",         nullptr,            nullptr},
  {"com1_T",            "H,T,C:\\COM1",         Block::Device,  "",         nullptr,            nullptr},
  {"lpt9_T",            "H,T,lpt9.dat",          Block::Device,  "",         nullptr,            nullptr},
  {"con_TU",            "H,TU,C:\\CON",         Block::Device,  "",         "C:\\CON\\57.1",   nullptr},
  {"nul_TU",            "H,TU,NUL",              Block::Device,  "",         "NUL\\57.1",       nullptr},
};
// clang-format on

void PrintTo(const RefusedCase& row, std::ostream* out) { *out << row.id << " " << row.header; }

class RefusedTest : public AnswersFileTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedTest, NoCommandRuns) {
  const RefusedCase& c = GetParam();
  TempFolder outside, process_folder;
  outside.write("target.txt", "outside\r\n");
  if (std::string(c.name) != "ANS") make_folder("ANS");
  switch (c.block) {
    case Block::Folder:
      make_folder(c.name);
      break;
    case Block::LinkOut:
      link(c.name, (outside.path() / (std::string(c.name) == "ANS" ? "" : "target.txt")).string());
      break;
    case Block::Missing:
    case Block::Device:
      break;
  }
  file("D.RES", script_of(c.header, kBody));
  {
    CurrentFolder in(process_folder.path());
    EXPECT_EQ(dialog_closing(), 2);
  }
  expect_no_command_ran();
  ASSERT_EQ(slot().messages.size(), c.message != nullptr ? 1u : 0u);
  if (c.message != nullptr) {
    EXPECT_EQ(slot().messages[0].caption, "Can't Open File");
    EXPECT_EQ(slot().messages[0].text, c.message);
  }
  if (c.counter != nullptr) {
    EXPECT_EQ(bytes_of("ANS/recnum.dat"), c.counter);  // the counter advanced all the same
  } else {
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "ANS/recnum.dat"));
  }
  // Nothing reached the file outside the drive, nor the process's folder.
  EXPECT_EQ(read_bytes(outside.native("target.txt")), "outside\r\n");
  EXPECT_EQ(outside.names(), std::vector<std::string>{"target.txt"});
  EXPECT_TRUE(std::filesystem::is_empty(process_folder.path()));
}

INSTANTIATE_TEST_SUITE_P(AnswersFile, RefusedTest, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& row) { return std::string(row.param.id); });

// Names that are no plain name of drive C: all the same: without a drive
// letter (taken from C:\, the host's current drive and directory, not from
// the process's folder), NUL (written to, and lost), and links that stay
// inside the drive. The record commands act; the answers land where the row
// says.
struct LandsCase {
  const char* id;
  const char* header;
  const char* link;    // made in drive C:, or none
  const char* target;  // where it leads, relative to the link's folder
  const char* lands;   // the answers file in drive C:, or none for NUL
};

// clang-format off
const LandsCase kLandsCases[] = {
  {"relative_T",      "H,T,esc.txt",           nullptr,   nullptr,       "esc.txt"},
  {"climbing_T",      "H,T,..\\..\\esc.txt",   nullptr,   nullptr,       "esc.txt"},
  {"rooted_TO",       "H,TO,\\esc.txt",        nullptr,   nullptr,       "esc.txt"},
  {"climbing_TU",     "H,TU,..\\..",            nullptr,   nullptr,       "57.1"},
  {"nul_T",           "H,T,NUL",               nullptr,   nullptr,       nullptr},
  {"nul_ext_E",       "H,E,C:\\ANS\\nul.txt",  nullptr,   nullptr,       nullptr},
  {"link_inside_T",   "H,T,C:\\OUT.TXT",       "OUT.TXT", "ANS/in.txt",  "ANS/in.txt"},
  {"folder_link_TU",  "H,TU,C:\\LINK",         "LINK",    "ANS",         "ANS/57.1"},
};
// clang-format on

void PrintTo(const LandsCase& row, std::ostream* out) { *out << row.id << " " << row.header; }

class LandsTest : public AnswersFileTest, public ::testing::WithParamInterface<LandsCase> {};

TEST_P(LandsTest, AnswersStayOnTheDrive) {
  const LandsCase& c = GetParam();
  if (c.link != nullptr && !links_followed()) GTEST_SKIP() << "the kernel follows no link beneath a root here";
  TempFolder process_folder;
  make_folder("ANS");
  if (c.link != nullptr) link(c.link, c.target);
  file("D.RES", script_of(c.header, kBody));
  {
    CurrentFolder in(process_folder.path());
    EXPECT_EQ(dialog_closing(), 2) << c.header;
  }
  expect_record_commands_acted();
  EXPECT_TRUE(slot().messages.empty());
  EXPECT_TRUE(std::filesystem::is_empty(process_folder.path())) << c.header;
  if (c.lands != nullptr) {
    EXPECT_EQ(bytes_of(c.lands).rfind("first", 0), 0u) << c.header << ": " << bytes_of(c.lands);
  } else {
    EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "ANS"));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"ANS", "D.DLG", "D.RES"}));
  }
}

INSTANTIATE_TEST_SUITE_P(AnswersFile, LandsTest, ::testing::ValuesIn(kLandsCases),
                         [](const auto& row) { return std::string(row.param.id); });

}  // namespace
