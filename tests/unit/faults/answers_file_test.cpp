// The answers file failing under the writer: a full disk from the first
// byte, a file size limit reached in the middle of a run (and lifted again,
// so that a later write would land if the writer tried one), and an answers
// file that cannot be opened at all.
#include "fault_fixture.h"
#include "tests/support/file_size_limit.h"

namespace {

using Lines = std::vector<std::string>;

const Lines kDialog = {"DS,1,1,1,100,100,T", "EB,1,1,1,50,100,1,TD,typed", "CB,3,1,1,50,1,Box"};

// Writes on both sides of the record commands, flushed by EL in between.
const Lines kBody = {
    "LT,first", "EL,1", "EB,1", "EL,2", "SV,CITY,LT,Bergen", "AV,BALANCE,5",
    "LT,after", "EL,1", "CN,NEXT.DLL,\"C:\\N.DLG,C:\\N.RES\"", "LT,last",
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

// The answers file is /dev/full: every byte handed to the system fails.
struct DiskFullCase {
  const char* id;
  const char* header;
  const char* answers_file;  // the name that is linked to /dev/full
};

// clang-format off
const DiskFullCase kDiskFullCases[] = {
  {"append_T",     "H,T,C:\\OUT.TXT",  "OUT.TXT"},
  {"rewrite_TO",   "H,to,C:\\OUT.TXT", "OUT.TXT"},
  {"rewrite_E",    "H,E,C:\\OUT.TXT",  "OUT.TXT"},
  {"numbered_TU",  "H,TU,C:\\ANS",     "ANS/57.1"},
};
// clang-format on

class DiskFullTest : public AnswersFileTest, public ::testing::WithParamInterface<DiskFullCase> {};

TEST_P(DiskFullTest, RecordCommandsStillActAndDialogGivesTwo) {
  const DiskFullCase& c = GetParam();
  link(c.answers_file, "/dev/full");
  file("D.RES", script_of(c.header, kBody));
  EXPECT_EQ(dialog_closing(), 2) << c.header;
  expect_record_commands_acted();
  EXPECT_TRUE(slot().messages.empty());
  if (std::string(c.header).find(",TU,") != std::string::npos) {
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

  EXPECT_EQ(dialog_closing(), 2);
  EXPECT_EQ(bytes_of("ANS/57.41"), "answer\r\n");
  EXPECT_EQ(bytes_of("ANS/recnum.dat"), "42");
}

// An answers file that cannot be opened: no command runs, the record
// commands neither; only a numbered file that cannot be opened is reported.
struct RefusedCase {
  const char* id;
  const char* header;
  const char* folder_name;  // a folder where the answers file would be
  bool message;             // "Can't Open File" shown
};

// clang-format off
const RefusedCase kRefusedCases[] = {
  {"append_T",    "H,T,C:\\OUT.TXT",  "OUT.TXT",  false},
  {"rewrite_TO",  "H,TO,C:\\OUT.TXT", "OUT.TXT",  false},
  {"rewrite_E",   "H,E,C:\\OUT.TXT",  "OUT.TXT",  false},
  {"numbered_TU", "H,TU,C:\\ANS",     "ANS/57.1", true},
  {"no_folder_T", "H,T,C:\\NONE\\OUT.TXT", "",    false},
};
// clang-format on

class RefusedTest : public AnswersFileTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedTest, NoCommandRuns) {
  const RefusedCase& c = GetParam();
  if (c.folder_name[0] != '\0') make_folder(c.folder_name);
  file("D.RES", script_of(c.header, kBody));
  EXPECT_EQ(dialog_closing(), 2);
  expect_no_command_ran();
  ASSERT_EQ(slot().messages.size(), c.message ? 1u : 0u);
  if (c.message) {
    EXPECT_EQ(slot().messages[0].caption, "Can't Open File");
    EXPECT_EQ(slot().messages[0].text, "C:\\ANS\\57.1");
    EXPECT_EQ(bytes_of("ANS/recnum.dat"), "2");  // the counter advanced all the same
  }
}

INSTANTIATE_TEST_SUITE_P(AnswersFile, RefusedTest, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& row) { return std::string(row.param.id); });

}  // namespace
