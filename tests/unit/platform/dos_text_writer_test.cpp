// DosTextWriter: line feeds stored as CR LF, append, truncate, overwrite and
// replace, and a stream that stays failed once a write has failed.
#include "platform/dos_path.h"
#include "platform/dos_text.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct WriterCase {
  const char* id;
  std::vector<std::string> writes;  // one write call each
  std::string stored;
};

const std::vector<WriterCase> kWriterCases = {
    {"lf_becomes_crlf", {"a\nb\n"}, "a\r\nb\r\n"},
    {"crlf_stays_one_pair", {"a\r\nb"}, "a\r\nb"},
    {"lone_cr_stays", {"a\rb"}, "a\rb"},
    {"cr_cr_lf", {"\r\r\n"}, "\r\r\n"},
    {"lf_lf", {"\n\n"}, "\r\n\r\n"},
    {"lf_first", {"\nx"}, "\r\nx"},
    {"cr_and_lf_in_two_calls", {"a\r", "\nb"}, "a\r\r\nb"},
    {"eight_bit_kept", {"\xe9\xff"}, "\xe9\xff"},
};

// Names the row in test names and failure messages.
void PrintTo(const WriterCase& row, std::ostream* out) { *out << row.id; }

class WriterCases : public ::testing::TestWithParam<WriterCase> {};

TEST_P(WriterCases, StoresDosText) {
  const WriterCase& c = GetParam();
  TempFolder folder;
  dos_map_drive('T', folder.path().string());
  DosTextWriter writer;
  ASSERT_TRUE(writer.open("T:\\out.txt", DosTextWriter::Mode::Truncate));
  for (const std::string& text : c.writes) writer.write(text.data(), text.size());
  ASSERT_TRUE(writer.close());
  EXPECT_EQ(read_bytes(folder.native("out.txt")), c.stored);
}

INSTANTIATE_TEST_SUITE_P(Platform, WriterCases, ::testing::ValuesIn(kWriterCases),
                         [](const auto& row) { return std::string(row.param.id); });

TEST(DosTextWriter, PutRepeatsAndTranslatesLineFeeds) {
  TempFolder folder;
  dos_map_drive('T', folder.path().string());
  DosTextWriter writer;
  ASSERT_TRUE(writer.open("T:\\out.txt", DosTextWriter::Mode::Truncate));
  writer.put('-', 3);
  writer.put('\n', 2);
  writer.write("z");
  ASSERT_TRUE(writer.close());
  EXPECT_EQ(read_bytes(folder.native("out.txt")), "---\r\n\r\nz");
}

TEST(DosTextWriter, AppendKeepsTruncateAndOverwriteReplace) {
  TempFolder folder;
  dos_map_drive('T', folder.path().string());
  folder.write("a.txt", "old\r\n");
  folder.write("t.txt", "old\r\n");
  folder.write("o.txt", "older and longer\r\n");
  folder.write("r.txt", "older and longer\r\n");
  for (const auto& [name, mode, stored] : {
           std::tuple{"T:\\a.txt", DosTextWriter::Mode::Append, "old\r\nnew\r\n"},
           std::tuple{"T:\\t.txt", DosTextWriter::Mode::Truncate, "new\r\n"},
           std::tuple{"T:\\o.txt", DosTextWriter::Mode::Overwrite, "new\r\n"},
           std::tuple{"T:\\r.txt", DosTextWriter::Mode::Replace, "new\r\n"},
           std::tuple{"T:\\created_a.txt", DosTextWriter::Mode::Append, "new\r\n"},
           std::tuple{"T:\\created_t.txt", DosTextWriter::Mode::Truncate, "new\r\n"},
           std::tuple{"T:\\created_o.txt", DosTextWriter::Mode::Overwrite, "new\r\n"},
           std::tuple{"T:\\created_r.txt", DosTextWriter::Mode::Replace, "new\r\n"},
       }) {
    DosTextWriter writer;
    ASSERT_TRUE(writer.open(name, mode)) << name;
    writer.write("new\n");
    ASSERT_TRUE(writer.close()) << name;
    const std::string file = folder.native(std::string(name).substr(3));
    EXPECT_EQ(read_bytes(file), stored) << name;
  }
}

struct stat status_of(const std::string& native) {
  struct stat info {};
  stat(native.c_str(), &info);
  return info;
}

// A counter rewritten from 0042 to 43, looked at after the new bytes have
// been handed to the system and before the writer closes: where a process
// stopped at that moment leaves the file.
struct RewriteCase {
  const char* id;
  DosTextWriter::Mode mode;
  const char* before_close;
  bool same_file;  // the file keeps its inode, and a reader of the old one sees the new bytes
};

// clang-format off
const std::vector<RewriteCase> kRewriteCases = {
  {"overwrite_mixes",  DosTextWriter::Mode::Overwrite, "4342", true},
  {"replace_keeps_old", DosTextWriter::Mode::Replace,  "0042", false},
};
// clang-format on

void PrintTo(const RewriteCase& row, std::ostream* out) { *out << row.id; }

class RewriteCases : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(RewriteCases, StoppedBeforeCloseLeaves) {
  const RewriteCase& c = GetParam();
  TempFolder folder;
  dos_map_drive('T', folder.path().string());
  const std::string native = folder.write("count.dat", "0042");
  chmod(native.c_str(), 0640);
  const ino_t inode = status_of(native).st_ino;
  std::ifstream opened_before(native, std::ios::binary);

  DosTextWriter writer;
  ASSERT_TRUE(writer.open("T:\\COUNT.DAT", c.mode));
  writer.write("43");
  writer.flush();
  EXPECT_EQ(read_bytes(native), c.before_close);
  ASSERT_TRUE(writer.close());

  EXPECT_EQ(read_bytes(native), "43");
  EXPECT_EQ(status_of(native).st_ino == inode, c.same_file);
  EXPECT_EQ(status_of(native).st_mode & 07777, 0640u) << "the permission bits are kept";
  std::string seen;
  opened_before >> seen;
  EXPECT_EQ(seen, c.same_file ? "43" : "0042");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"count.dat"}) << "no sibling is left";
}

INSTANTIATE_TEST_SUITE_P(Platform, RewriteCases, ::testing::ValuesIn(kRewriteCases),
                         [](const auto& row) { return std::string(row.param.id); });

// A replacement that cannot be written (a file size limit, a folder of the
// name) leaves the file as it was, and no sibling.
TEST(DosTextWriter, FailedReplaceLeavesTheFileAndNoSibling) {
  TempFolder folder;
  dos_map_drive('T', folder.path().string());
  const std::string native = folder.write("count.dat", "41");
  std::filesystem::create_directory(folder.path() / "folder.dat");
  {
    FileSizeLimit limit(0);
    DosTextWriter writer;
    ASSERT_TRUE(writer.open("T:\\count.dat", DosTextWriter::Mode::Replace));
    writer.write("42");
    EXPECT_FALSE(writer.close());
  }
  EXPECT_EQ(read_bytes(native), "41");
  DosTextWriter writer;
  EXPECT_FALSE(writer.open("T:\\folder.dat", DosTextWriter::Mode::Replace));
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "folder.dat"));
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"count.dat", "folder.dat"}));
}

// Repeated characters and whole texts at the edge of the 8 KiB buffer: the
// bytes, and what has reached the file before it closes, are what one byte
// at a time gives, where the buffer is handed on only when full and more
// comes.
TEST(DosTextWriter, PutAndWriteAtTheBufferEdge) {
  constexpr std::size_t kBuffer = 8192;
  struct EdgeCase {
    const char* id;
    char c;  // put(c, count); a zero byte: write(text)
    std::size_t count;
    const char* text;
  };
  const EdgeCase cases[] = {
      {"chars_fit", '-', 3, nullptr},
      {"chars_one_over", '-', 4, nullptr},
      {"line_feeds_fit", '\n', 1, nullptr},
      {"line_feed_pair_split", '\n', 2, nullptr},
      {"text_fits", 0, 0, "abc"},
      {"text_one_over", 0, 0, "abcd"},
      {"text_with_line_feed", 0, 0, "a\nb"},
      {"empty_text", 0, 0, ""},
      {"many_chars", ' ', kBuffer + 5, nullptr},
      {"many_line_feeds", '\n', kBuffer, nullptr},
  };
  for (const EdgeCase& c : cases)
    for (std::size_t room = 0; room <= 4; ++room) {
      const std::string what = std::string(c.id) + ", room " + std::to_string(room);
      std::string added;
      if (c.text != nullptr)
        for (const char* t = c.text; *t; ++t) added += *t == '\n' ? std::string("\r\n") : std::string(1, *t);
      else
        for (std::size_t i = 0; i < c.count; ++i) added += c.c == '\n' ? std::string("\r\n") : std::string(1, c.c);
      const std::string all = std::string(kBuffer - room, 'p') + added;
      // What has been handed on: every whole buffer that more bytes followed.
      const std::size_t handed = all.size() <= kBuffer ? 0 : (all.size() - 1) / kBuffer * kBuffer;
      TempFolder folder;
      dos_map_drive('T', folder.path().string());
      DosTextWriter writer;
      ASSERT_TRUE(writer.open("T:\\out.txt", DosTextWriter::Mode::Truncate)) << what;
      writer.write(std::string(kBuffer - room, 'p').c_str());
      if (c.text != nullptr)
        writer.write(c.text);
      else
        writer.put(c.c, c.count);
      EXPECT_EQ(read_bytes(folder.native("out.txt")).size(), handed) << what;
      ASSERT_TRUE(writer.close()) << what;
      EXPECT_EQ(read_bytes(folder.native("out.txt")), all) << what;
    }
}

TEST(DosTextWriter, LongTextCrossesItsBufferIntact) {
  TempFolder folder;
  dos_map_drive('T', folder.path().string());
  std::string text, stored;
  for (int i = 0; i < 5000; ++i) {
    const std::string line = "line " + std::to_string(i);
    text += line + "\r\n" + line + "\n";
    stored += line + "\r\n" + line + "\r\n";
  }
  DosTextWriter writer;
  ASSERT_TRUE(writer.open("T:\\big.txt", DosTextWriter::Mode::Truncate));
  writer.write(text.data(), text.size());
  ASSERT_TRUE(writer.close());
  EXPECT_EQ(read_bytes(folder.native("big.txt")), stored);
}

TEST(DosTextWriter, FlushHandsTheBytesToTheSystem) {
  TempFolder folder;
  dos_map_drive('T', folder.path().string());
  DosTextWriter writer;
  ASSERT_TRUE(writer.open("T:\\out.txt", DosTextWriter::Mode::Truncate));
  writer.write("seen\n");
  writer.flush();
  EXPECT_EQ(read_bytes(folder.native("out.txt")), "seen\r\n");
  EXPECT_TRUE(writer.close());
}

TEST(DosTextWriter, OpensNoFolder) {
  TempFolder folder;
  std::filesystem::create_directory(folder.path() / "answers");
  dos_map_drive('T', folder.path().string());
  DosTextWriter writer;
  EXPECT_FALSE(writer.open("T:\\answers", DosTextWriter::Mode::Append));
  EXPECT_FALSE(writer.open("T:\\answers", DosTextWriter::Mode::Truncate));
  EXPECT_FALSE(writer.open("T:\\no such folder\\x.txt", DosTextWriter::Mode::Append));
}

TEST(DosTextWriter, FullDiskFailsTheStream) {
  dos_map_drive('D', "/dev");
  DosTextWriter writer;
  ASSERT_TRUE(writer.open("D:\\full", DosTextWriter::Mode::Append));
  writer.write("lost\n");
  writer.flush();
  EXPECT_TRUE(writer.failed());
  EXPECT_FALSE(writer.close());
}

// A file that refuses to grow past a limit, then is allowed to grow again:
// nothing written after the failure may reach it, or the file would hold a
// gap followed by later text.
TEST(DosTextWriter, NothingLandsAfterAFailedWrite) {
  TempFolder folder;
  dos_map_drive('T', folder.path().string());
  DosTextWriter writer;
  ASSERT_TRUE(writer.open("T:\\out.txt", DosTextWriter::Mode::Truncate));
  {
    FileSizeLimit limit(100);
    writer.write(std::string(80, 'a').c_str());
    writer.flush();
    ASSERT_FALSE(writer.failed());
    writer.write(std::string(50, 'b').c_str());
    writer.flush();
    EXPECT_TRUE(writer.failed());
    limit.lift();
    writer.write("later\n");
    writer.flush();
  }
  EXPECT_FALSE(writer.close());
  const std::string stored = read_bytes(folder.native("out.txt"));
  EXPECT_LE(stored.size(), 100u);
  EXPECT_EQ(stored.find("later"), std::string::npos) << stored;
}

}  // namespace
