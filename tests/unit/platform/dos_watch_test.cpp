// The file layer's reports to a program that watches it: this program
// exports the watcher, as ventarw does, and keeps what it is told. Opens for
// reading and writing, failed ones with the system's error, and for a file
// written the bytes that reached it and whether a write failed (elsewhere
// than on Windows, which has no file size limit to make one fail).
#include "platform/dos_watch.h"
#include "platform/dos_path.h"
#include "platform/dos_text.h"
#include "tests/support/temp_folder.h"
#if !defined(_WIN32)
#include "tests/support/file_size_limit.h"
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Seen {
  std::uint32_t kind;
  std::string name;
  std::int32_t error;
  std::uint32_t token;
  std::uint64_t bytes;
  std::uint32_t failed;
};
std::vector<Seen> g_seen;
std::uint32_t g_next_token = 40;
// The asks before an open for writing, kept apart, and the answer they get.
struct Asked {
  std::string name;
  std::uint32_t change;
};
std::vector<Asked> g_asked;
std::uint32_t g_refuse = 0;

}  // namespace

#if defined(_WIN32)
#define WATCHER_EXPORT __declspec(dllexport)
#else
#define WATCHER_EXPORT __attribute__((visibility("default")))
#endif

extern "C" WATCHER_EXPORT std::uint32_t ventarw_dos_watch(const DosWatchEvent* event) {
  if (event->kind == kDosWillChange) {
    EXPECT_EQ(event->size, sizeof(DosWatchEvent));
    g_asked.push_back({event->dos_name ? event->dos_name : "", event->change});
    errno = EPERM;
    return g_refuse;
  }
  g_seen.push_back(
      {event->kind, event->dos_name ? event->dos_name : "", event->error, event->token, event->bytes, event->failed});
  errno = EPERM;  // a watcher that disturbs errno must not disturb the module
  return ++g_next_token;
}

namespace {

class DosWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    dos_map_drive('T', folder.path().string());
    g_seen.clear();
    g_asked.clear();
    g_refuse = 0;
  }
  TempFolder folder;
};

TEST_F(DosWatch, IsFoundInTheProgram) { EXPECT_EQ(dos_watcher(), &ventarw_dos_watch); }

TEST_F(DosWatch, ToldOfEveryOpenForReading) {
  folder.write("there.txt", "x\n");
  DosTextReader reader;
  ASSERT_TRUE(reader.open("T:\\THERE.TXT"));
  EXPECT_FALSE(reader.open("T:\\gone.txt"));
  EXPECT_EQ(errno, ENOENT) << "the module's errno is as the open left it";
  EXPECT_FALSE(reader.open("T:\\"));
  ASSERT_EQ(g_seen.size(), 3u);
  EXPECT_EQ(g_seen[0].kind, kDosOpenedForReading);
  EXPECT_EQ(g_seen[0].name, "T:\\THERE.TXT");
  EXPECT_EQ(g_seen[1].kind, kDosReadingFailed);
  EXPECT_EQ(g_seen[1].name, "T:\\gone.txt");
  EXPECT_EQ(g_seen[1].error, ENOENT);
  EXPECT_EQ(g_seen[2].kind, kDosReadingFailed);
#if !defined(_WIN32)
  EXPECT_EQ(g_seen[2].error, EISDIR) << "a folder is no text file";
#endif
}

TEST_F(DosWatch, AFileWrittenReportsItsBytesWithTheTokenOfItsOpen) {
  struct Case {
    const char* id;
    DosTextWriter::Mode mode;
  };
  const Case cases[] = {
      {"append", DosTextWriter::Mode::Append},
      {"truncate", DosTextWriter::Mode::Truncate},
      {"overwrite", DosTextWriter::Mode::Overwrite},
      {"replace", DosTextWriter::Mode::Replace},
  };
  for (const Case& c : cases) {
    g_seen.clear();
    DosTextWriter writer;
    ASSERT_TRUE(writer.open("T:\\out.txt", c.mode)) << c.id;
    writer.write("one\ntwo");
    EXPECT_TRUE(writer.close()) << c.id;
    ASSERT_EQ(g_seen.size(), 2u) << c.id;
    EXPECT_EQ(g_seen[0].kind, kDosOpenedForWriting) << c.id;
    EXPECT_EQ(g_seen[0].name, "T:\\out.txt") << c.id;
    EXPECT_EQ(g_seen[1].kind, kDosClosedWriting) << c.id;
    EXPECT_EQ(g_seen[1].token, g_next_token - 1) << c.id << ": the token the open was answered with";
    EXPECT_EQ(g_seen[1].bytes, 8u) << c.id << ": one\\r\\ntwo";
    EXPECT_EQ(g_seen[1].failed, 0u) << c.id;
  }
}

// Before each open for writing the watcher is asked, with the way the file
// changes; one it refuses is not opened, as if the system had refused it.
TEST_F(DosWatch, AnOpenForWritingIsAskedForFirstAndARefusalFailsIt) {
  // Columns: the mode, the way asked.
  const std::pair<DosTextWriter::Mode, DosChangeWay> cases[] = {
      {DosTextWriter::Mode::Append, kDosChangeAppend},
      {DosTextWriter::Mode::Truncate, kDosChangeEmpty},
      {DosTextWriter::Mode::Overwrite, kDosChangeRewrite},
      {DosTextWriter::Mode::Replace, kDosChangeRewrite},
  };
  for (const auto& [mode, way] : cases) {
    for (const std::uint32_t refuse : {0u, 1u}) {
      g_seen.clear();
      g_asked.clear();
      g_refuse = refuse;
      std::filesystem::remove(folder.path() / "asked.txt");
      DosTextWriter writer;
      EXPECT_EQ(writer.open("T:\\asked.txt", mode), refuse == 0);
      writer.close();
      ASSERT_EQ(g_asked.size(), 1u);
      EXPECT_EQ(g_asked[0].name, "T:\\asked.txt");
      EXPECT_EQ(g_asked[0].change, way);
      if (refuse != 0) {
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0].kind, kDosWritingFailed);
        EXPECT_EQ(g_seen[0].error, EIO);
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "asked.txt"));
      }
    }
  }
}

TEST_F(DosWatch, AFileOpenedAndClosedEmptyReportsNoBytes) {
  DosTextWriter writer;
  ASSERT_TRUE(writer.open("T:\\empty.txt", DosTextWriter::Mode::Truncate));
  writer.write("");
  writer.close();
  writer.close();  // a second close has nothing more to tell
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[1].kind, kDosClosedWriting);
  EXPECT_EQ(g_seen[1].bytes, 0u);
}

TEST_F(DosWatch, AFailedOpenForWritingGivesTheSystemsError) {
  DosTextWriter writer;
  EXPECT_FALSE(writer.open("T:\\NO\\out.txt", DosTextWriter::Mode::Append));
  EXPECT_FALSE(writer.open("T:\\NO\\recnum.dat", DosTextWriter::Mode::Replace));
  ASSERT_EQ(g_seen.size(), 2u);
  for (const Seen& seen : g_seen) {
    EXPECT_EQ(seen.kind, kDosWritingFailed) << seen.name;
    EXPECT_EQ(seen.error, ENOENT) << seen.name;
  }
}

#if !defined(_WIN32)
TEST_F(DosWatch, AFailedWriteIsReportedWithTheBytesThatLanded) {
  DosTextWriter writer;
  ASSERT_TRUE(writer.open("T:\\out.txt", DosTextWriter::Mode::Truncate));
  {
    FileSizeLimit limit(100);
    writer.write(std::string(80, 'a').c_str());
    writer.flush();
    writer.write(std::string(50, 'b').c_str());
    writer.flush();
  }
  EXPECT_FALSE(writer.close());
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[1].failed, 1u);
  EXPECT_EQ(g_seen[1].bytes, 100u);
}
#endif

}  // namespace
