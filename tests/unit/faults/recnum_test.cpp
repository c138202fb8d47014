// recnum.dat in every state it can be found in: missing, a folder (so it can
// be neither read nor written, also for root), a link to a full disk, a link
// into a missing folder, a link out of the drive, a link inside it, empty, a
// line of a million digits, not a number. Each row gives the numbered
// answers file the answers go to and what the counter file holds
// afterwards. A counter that is rewritten is replaced whole.
#include "fault_fixture.h"

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <ostream>
#include <set>

namespace {

enum class Counter { Missing, Folder, DiskFull, Dangling, LinkOut, LinkInside, Text, NoRead };

struct RecnumCase {
  const char* id;
  Counter counter;
  std::string text;                  // Counter::Text, NoRead and LinkInside: the counter's bytes
  const char* answers;               // the numbered file written, in ANS/
  std::optional<std::string> after;  // the counter's bytes afterwards; none: not a file of ours
};

const std::string kMillionZeros(1'000'000, '0');
const std::string kMillionOnes(1'000'000, '1');
const std::string kMillionNines(1'000'000, '9');

// Only the first 19 characters of the first line are read. Nineteen ones are
// 29127 in the low 16 bits of the 32-bit value, over 999, so the counter
// restarts at 0; nineteen nines are 65535 there, that is -1, so the text is
// kept as read and -1 + 1 is written. /dev/full reads as zero bytes: an
// empty counter text.
// clang-format off
const RecnumCase kRecnumCases[] = {
  {"missing",       Counter::Missing,    "",            "57.1",                    "2"},
  {"folder",        Counter::Folder,     "",            "57.1",                    std::nullopt},
  {"disk_full",     Counter::DiskFull,   "",            "57.",                     std::nullopt},
  {"dangling_link", Counter::Dangling,   "",            "57.1",                    std::nullopt},
  {"link_out",      Counter::LinkOut,    "",            "57.1",                    std::nullopt},
  {"link_inside",   Counter::LinkInside, "7",           "57.7",                    "8"},
  {"mode_000",      Counter::NoRead,     "41",          "57.1",                    std::nullopt},
  {"empty",         Counter::Text,       "",            "57.",                     "1"},
  {"zeros_1e6",     Counter::Text,       kMillionZeros, "57.0000000000000000000",  "1"},
  {"ones_1e6",      Counter::Text,       kMillionOnes,  "57.0",                    "1"},
  {"nines_1e6",     Counter::Text,       kMillionNines, "57.9999999999999999999",  "0"},
  {"not_a_number",  Counter::Text,       "abc",         "57.abc",                  "1"},
  {"negative",      Counter::Text,       "-5",          "57.-5",                   "-4"},
  {"over_999",      Counter::Text,       "1000",        "57.0",                    "1"},
  {"two_lines",     Counter::Text,       "12\r\n99\r\n", "57.12",                  "13"},
  {"ctrl_z",        Counter::Text,       "3\x1a" "9",   "57.3",                    "4"},
};
// clang-format on

// Names the row in test names and failure messages.
void PrintTo(const RecnumCase& row, std::ostream* out) { *out << row.id; }

class RecnumTest : public FaultTest, public ::testing::WithParamInterface<RecnumCase> {};

TEST_P(RecnumTest, AnswersGoToTheNumberedFile) {
  const RecnumCase& c = GetParam();
  make_folder("ANS");
  std::string header = "H,TU,C:\\ANS";
  const bool link_inside = c.counter == Counter::DiskFull || c.counter == Counter::LinkInside;
  if (link_inside && !links_followed()) GTEST_SKIP() << "the kernel follows no link beneath a root here";
  switch (c.counter) {
    case Counter::Missing:
      break;
    case Counter::Folder:
      make_folder("ANS/recnum.dat");
      break;
    case Counter::DiskFull:
      // Inside drive R:, the file system's root, the link leads nowhere outside.
      relative_link("ANS/recnum.dat", "/dev/full");
      header = "H,TU," + on_root_drive("ANS");
      break;
    case Counter::Dangling:
      link("ANS/recnum.dat", "../GONE/recnum.dat");
      break;
    case Counter::LinkOut:
      link("ANS/recnum.dat", "/dev/full");
      break;
    case Counter::LinkInside:
      folder.write("KEEP/count.dat", c.text);
      link("ANS/recnum.dat", "../KEEP/count.dat");
      break;
    case Counter::Text:
      folder.write("ANS/recnum.dat", c.text);
      break;
    case Counter::NoRead:
      // Root reads a file of mode 000 all the same; the folder row covers root.
      if (geteuid() == 0) GTEST_SKIP() << "root reads files of mode 000";
      folder.write("ANS/recnum.dat", c.text);
      chmod(folder.native("ANS/recnum.dat").c_str(), 0);
      break;
  }
  ASSERT_EQ(build({"DS,1,1,1,100,100,T"}), 0);
  file("D.RES", {header, "LT,answer", "SV,CITY,LT,Bergen"});

  EXPECT_EQ(dialog_closing(), 2);
  EXPECT_EQ(bytes_of("ANS/" + std::string(c.answers)), "answer");
  EXPECT_TRUE(slot().messages.empty());
  EXPECT_EQ(record().CITY, "Bergen");
  if (c.after) {
    EXPECT_EQ(bytes_of("ANS/recnum.dat"), *c.after);
  }
  // Nothing but the counter and the answers: no sibling is left behind.
  const std::vector<std::string> names = folder.names("ANS");
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), (std::set<std::string>{"recnum.dat", c.answers}));
  // The counter file that could not be written is as it was; a link stays a link.
  if (c.counter == Counter::Folder) {
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "ANS/recnum.dat"));
  }
  if (c.counter == Counter::Dangling || c.counter == Counter::LinkOut || link_inside) {
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "ANS/recnum.dat"));
  }
  if (c.counter == Counter::Dangling) {
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "GONE"));
  }
  if (c.counter == Counter::NoRead) {
    EXPECT_EQ(std::filesystem::file_size(folder.path() / "ANS/recnum.dat"), 2u);
  }
}

INSTANTIATE_TEST_SUITE_P(Counter, RecnumTest, ::testing::ValuesIn(kRecnumCases),
                         [](const auto& row) { return std::string(row.param.id); });

// A counter rewritten in place could be left as "4342" by a host stopped
// between its digits and the cut. Replaced whole, it is another file with
// the old one's permission bits, and a reader that opened it before goes on
// reading the old value, never a mixture.
TEST_F(FaultTest, CounterIsReplacedWhole) {
  make_folder("ANS");
  const std::string counter = folder.write("ANS/recnum.dat", "0042");
  chmod(counter.c_str(), 0640);
  struct stat before {};
  stat(counter.c_str(), &before);
  std::ifstream opened_before(counter, std::ios::binary);
  ASSERT_EQ(build({"DS,1,1,1,100,100,T"}), 0);
  file("D.RES", {"H,TU,C:\\ANS", "LT,answer"});

  EXPECT_EQ(dialog_closing(), 2);
  EXPECT_EQ(bytes_of("ANS/57.0042"), "answer");
  EXPECT_EQ(bytes_of("ANS/recnum.dat"), "43");
  struct stat after {};
  stat(counter.c_str(), &after);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  std::string seen;
  opened_before >> seen;
  EXPECT_EQ(seen, "0042");
}

}  // namespace
