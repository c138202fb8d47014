// DosTextReader against the rules of a DOS text-mode fgets: line ends,
// dropped carriage returns, Ctrl-Z, the line limit and the end flag.
#include "platform/dos_path.h"
#include "platform/dos_text.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstring>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Line {
  std::string text;
  bool at_end;  // the end flag right after this line was read
};

struct ReaderCase {
  const char* id;
  std::string bytes;
  std::size_t limit;
  std::vector<Line> lines;  // every line the file gives, then a read that fails
};

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

const std::vector<ReaderCase> kReaderCases = {
    {"crlf", "ab\r\ncd\r\n", 500, {{"ab", false}, {"cd", false}}},
    {"lf_only", "ab\ncd\n", 500, {{"ab", false}, {"cd", false}}},
    {"cr_only_is_no_line_end", "ab\rcd\r", 500, {{"abcd", true}}},
    {"cr_dropped_mid_line", "a\rb\r\r\n", 500, {{"ab", false}}},
    {"last_line_without_lf", "ab\ncd", 500, {{"ab", false}, {"cd", true}}},
    {"empty_file", "", 500, {}},
    {"lone_lf", "\n", 500, {{"", false}}},
    {"empty_lines", "\n\r\n\n", 500, {{"", false}, {"", false}, {"", false}}},
    {"ctrl_z_mid_line",
     "ab\x1a"
     "cd\nef\n",
     500,
     {{"ab", true}}},
    {"ctrl_z_in_a_long_run",
     "abcdefghijklm\x1a"
     "nopqrstuvwxyz\n",
     500,
     {{"abcdefghijklm", true}}},
    {"ctrl_z_starts_line",
     "ab\n\x1a"
     "cd\n",
     500,
     {{"ab", false}}},
    {"eight_bit_bytes_kept", "\xe9\xff\x80\n", 500, {{"\xe9\xff\x80", false}}},
    {"line_499_then_lf", repeat('x', 499) + "\ny\n", 500, {{repeat('x', 499), false}, {"", false}, {"y", false}}},
    {"line_499_then_crlf", repeat('x', 499) + "\r\n", 500, {{repeat('x', 499), false}, {"", false}}},
    {"line_498_then_lf", repeat('x', 498) + "\n", 500, {{repeat('x', 498), false}}},
    {"line_600_split", repeat('x', 600) + "\n", 500, {{repeat('x', 499), false}, {repeat('x', 101), false}}},
    {"line_499_at_end", repeat('x', 499), 500, {{repeat('x', 499), false}}},
    {"crs_do_not_count",
     repeat('x', 200) + repeat('\r', 400) + repeat('x', 298) + "\n",
     500,
     {{repeat('x', 498), false}}},
    {"limit_2_one_per_line", "ab\n", 2, {{"a", false}, {"b", false}, {"", false}}},
};

// Names the row in test names and failure messages.
void PrintTo(const ReaderCase& row, std::ostream* out) { *out << row.id; }

class ReaderCases : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderCases, GivesTheLinesOfFgets) {
  const ReaderCase& c = GetParam();
  TempFolder folder;
  folder.write("input.txt", c.bytes);
  dos_map_drive('T', folder.path().string());
  DosTextReader reader;
  ASSERT_TRUE(reader.open("T:\\input.txt"));
  std::vector<char> buffer(c.limit + 8);
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    ASSERT_TRUE(reader.read_line(buffer.data(), c.limit)) << "line " << i;
    EXPECT_EQ(std::string(buffer.data()), c.lines[i].text) << "line " << i;
    EXPECT_EQ(reader.at_end(), c.lines[i].at_end) << "line " << i;
  }
  std::memset(buffer.data(), '#', buffer.size());
  EXPECT_FALSE(reader.read_line(buffer.data(), c.limit));
  EXPECT_TRUE(reader.at_end());
  EXPECT_EQ(std::string(buffer.data(), buffer.size()), std::string(buffer.size(), '#')) << "buffer was touched";
  EXPECT_FALSE(reader.read_line(buffer.data(), c.limit)) << "the end is sticky";
}

INSTANTIATE_TEST_SUITE_P(Platform, ReaderCases, ::testing::ValuesIn(kReaderCases),
                         [](const auto& row) { return std::string(row.param.id); });

// Byte at a time, the rules as written: the chunked reader must agree with it
// across chunk boundaries and for every limit.
std::vector<std::string> model_lines(const std::string& bytes, std::size_t limit) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  bool end = false;
  while (!end) {
    std::string line;
    bool got = false;
    while (line.size() < limit - 1) {
      if (at == bytes.size() || bytes[at] == '\x1a') {
        end = true;
        break;
      }
      const char c = bytes[at++];
      if (c == '\r') continue;
      got = true;
      if (c == '\n') break;
      line += c;
    }
    if (got) lines.push_back(line);
  }
  return lines;
}

TEST(DosTextReader, AgreesWithTheByteRulesAcrossChunks) {
  std::mt19937 random(7);
  // Dense line ends and carriage returns, and long runs of plain characters.
  for (const std::string alphabet : {"abc\r\n\n\r", "abcdefghijklmnopqrstuvwxyz0123456789 ,\"\r\n"}) {
    for (const std::size_t limit : {std::size_t{2}, std::size_t{3}, std::size_t{17}, std::size_t{500}}) {
      std::string bytes;
      for (int i = 0; i < 40000; ++i) bytes += alphabet[random() % alphabet.size()];
      bytes +=
          "\x1a"
          "after the end\n";
      TempFolder folder;
      folder.write("big.txt", bytes);
      dos_map_drive('T', folder.path().string());
      DosTextReader reader;
      ASSERT_TRUE(reader.open("T:\\big.txt"));
      std::vector<char> buffer(limit);
      std::vector<std::string> lines;
      while (reader.read_line(buffer.data(), limit)) lines.emplace_back(buffer.data());
      EXPECT_EQ(lines, model_lines(bytes, limit)) << "limit " << limit << ", alphabet \"" << alphabet << '"';
    }
  }
}

TEST(DosTextReader, OpensNoFolderAndNoMissingFile) {
  TempFolder folder;
  std::filesystem::create_directory(folder.path() / "scripts");
  dos_map_drive('T', folder.path().string());
  DosTextReader reader;
  EXPECT_FALSE(reader.open("T:\\scripts"));
  EXPECT_FALSE(reader.open("T:\\missing.txt"));
  EXPECT_FALSE(reader.is_open());
  char buffer[8] = "intact";
  EXPECT_FALSE(reader.read_line(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "intact");
}

TEST(DosTextReader, ReopeningStartsAfresh) {
  TempFolder folder;
  folder.write("a.txt", "one");
  folder.write("b.txt", "two\n");
  dos_map_drive('T', folder.path().string());
  DosTextReader reader;
  char buffer[16];
  ASSERT_TRUE(reader.open("T:\\a.txt"));
  ASSERT_TRUE(reader.read_line(buffer, sizeof buffer));
  EXPECT_TRUE(reader.at_end());
  ASSERT_TRUE(reader.open("T:\\b.txt"));
  EXPECT_FALSE(reader.at_end());
  ASSERT_TRUE(reader.read_line(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "two");
}

// A read that gives fewer bytes than asked is no end: what the file gains
// after it is read, up to the read that gives nothing, after which the end
// holds until the file is read again from its start.
TEST(DosTextReader, ReadsWhatTheFileGainsUntilItsEnd) {
  TempFolder folder;
  const std::string native = folder.write("log.txt", "one\n");
  const auto append = [&](const char* bytes) { std::ofstream(native, std::ios::binary | std::ios::app) << bytes; };
  dos_map_drive('T', folder.path().string());
  DosTextReader reader;
  ASSERT_TRUE(reader.open("T:\\log.txt"));
  char buffer[16];
  ASSERT_TRUE(reader.read_line(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "one");
  EXPECT_FALSE(reader.at_end());
  append("two\n");
  ASSERT_TRUE(reader.read_line(buffer, sizeof buffer)) << "the bytes written after a short read";
  EXPECT_STREQ(buffer, "two");
  EXPECT_FALSE(reader.read_line(buffer, sizeof buffer));
  EXPECT_TRUE(reader.at_end());
  append("three\n");
  EXPECT_FALSE(reader.read_line(buffer, sizeof buffer)) << "the end is sticky";
  ASSERT_TRUE(reader.rewind());
  std::vector<std::string> lines;
  while (reader.read_line(buffer, sizeof buffer)) lines.emplace_back(buffer);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
}

#if !defined(_WIN32)
// A pipe cannot be read again from its start, whether or not a byte of it
// has been read: rewind says so and leaves the reading where it was.
TEST(DosTextReader, CannotRewindAPipe) {
  TempFolder folder;
  const std::string pipe = folder.native("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  dos_map_drive('T', folder.path().string());
  std::thread writer([&] {
    const int fd = open(pipe.c_str(), O_WRONLY);
    if (fd < 0) return;
    (void)!write(fd, "one\ntwo\n", 8);
    close(fd);
  });
  DosTextReader reader;
  const bool opened = reader.open("T:\\pipe");
  if (!opened) close(open(pipe.c_str(), O_RDONLY));  // lets the writer go
  writer.join();
  ASSERT_TRUE(opened);
  EXPECT_FALSE(reader.rewind()) << "before any read";
  char buffer[16];
  ASSERT_TRUE(reader.read_line(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "one");
  EXPECT_FALSE(reader.rewind()) << "after a read";
  ASSERT_TRUE(reader.read_line(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "two");
  EXPECT_FALSE(reader.read_line(buffer, sizeof buffer));
}
#endif

}  // namespace
