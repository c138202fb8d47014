// The drive roots the path layer keeps open between lookups: a root folder
// renamed away, replaced, removed or mapped elsewhere is seen at the next
// open, no descriptor is left behind, and a root replaced while another
// thread still resolves beneath it stays open for that thread.
#include "platform/dos_path.h"
#include "platform/dos_resolve.h"
#include "platform/dos_text.h"
#include "tests/support/open_descriptors.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The first line of a DOS file, or "(none)" when it does not open.
std::string first_line(const char* dos_name) {
  DosTextReader reader;
  if (!reader.open(dos_name)) return "(none)";
  char line[64];
  return reader.read_line(line, sizeof line) ? line : "(empty)";
}

class KeptRoot : public ::testing::Test {
 protected:
  KeptRoot() {
    folder.write("drive/who.txt", "first\n");
    dos_map_drive('T', root());
  }
  ~KeptRoot() override { dos_map_drive('T', ""); }
  std::string root() const { return folder.native("drive"); }

  TempFolder folder;
};

TEST_F(KeptRoot, RenamedAwayAndReplacedRootIsReadAtOnce) {
  ASSERT_EQ(first_line("T:\\who.txt"), "first");
  std::filesystem::rename(root(), folder.native("gone"));
  folder.write("drive/who.txt", "second\n");
  EXPECT_EQ(first_line("T:\\who.txt"), "second");
  EXPECT_EQ(first_line("T:\\WHO.TXT"), "second") << "the case lookup reads the new root too";
  // The old folder put back in its place is the old folder again.
  std::filesystem::rename(root(), folder.native("newer"));
  std::filesystem::rename(folder.native("gone"), root());
  EXPECT_EQ(first_line("T:\\who.txt"), "first");
}

TEST_F(KeptRoot, RemappedDriveIsReadAtOnce) {
  folder.write("other/who.txt", "other\n");
  ASSERT_EQ(first_line("T:\\who.txt"), "first");
  dos_map_drive('T', folder.native("other"));
  EXPECT_EQ(first_line("T:\\who.txt"), "other");
  dos_map_drive('T', root());
  EXPECT_EQ(first_line("T:\\who.txt"), "first");
  // The same folder by another path is looked at under that path.
  dos_map_drive('T', folder.native("other/../drive"));
  EXPECT_EQ(first_line("T:\\who.txt"), "first");
}

// A root that no longer leads to a folder opens nothing, with the error its
// open gives.
struct LostRootCase {
  const char* id;
  std::function<void(const TempFolder&)> lose;
  int error;
};

void PrintTo(const LostRootCase& row, std::ostream* out) { *out << row.id; }

const std::vector<LostRootCase> kLostRootCases = {
    {"removed", [](const TempFolder& f) { std::filesystem::remove_all(f.native("drive")); }, ENOENT},
    {"renamed_away", [](const TempFolder& f) { std::filesystem::rename(f.native("drive"), f.native("gone")); }, ENOENT},
    {"now_a_file",
     [](const TempFolder& f) {
       std::filesystem::remove_all(f.native("drive"));
       f.write("drive", "not a folder\n");
     },
     ENOTDIR},
};

class LostRoots : public KeptRoot, public ::testing::WithParamInterface<LostRootCase> {};

TEST_P(LostRoots, OpenNothingWithTheOpensError) {
  const LostRootCase& c = GetParam();
  ASSERT_EQ(first_line("T:\\who.txt"), "first");
  c.lose(folder);
  errno = 0;
  EXPECT_EQ(dos_open("T:\\who.txt", O_RDONLY), -1);
  EXPECT_EQ(errno, c.error);
  EXPECT_EQ(first_line("T:\\who.txt"), "(none)");
  DosTextWriter writer;
  EXPECT_FALSE(writer.open("T:\\who.txt", DosTextWriter::Mode::Append));
  EXPECT_EQ(dos_native_path("T:\\who.txt"), root() + "/who.txt") << "the name still shows where it would be";
  // A folder made there again is read.
  std::filesystem::remove_all(root());
  folder.write("drive/who.txt", "again\n");
  EXPECT_EQ(first_line("T:\\who.txt"), "again");
}

INSTANTIATE_TEST_SUITE_P(Platform, LostRoots, ::testing::ValuesIn(kLostRootCases),
                         [](const auto& row) { return std::string(row.param.id); });

TEST_F(KeptRoot, KeepsOneDescriptorPerDriveAtMost) {
  ASSERT_EQ(first_line("T:\\who.txt"), "first");
  const std::size_t before = open_descriptors();
  std::vector<std::unique_ptr<TempFolder>> roots;
  for (int i = 0; i < 40; ++i) {
    roots.push_back(std::make_unique<TempFolder>());
    roots.back()->write("who.txt", std::to_string(i) + "\n");
    dos_map_drive('T', roots.back()->path().string());
    ASSERT_EQ(first_line("T:\\who.txt"), std::to_string(i));
    ASSERT_EQ(first_line("T:\\who.txt"), std::to_string(i)) << "the kept root is read again";
  }
  EXPECT_EQ(open_descriptors(), before) << "each new root takes the place of the drive's last";
  EXPECT_LE(dos_kept_roots(), 26u);
  // A descriptor kept is not handed to programs the process starts.
  DosLocation where;
  ASSERT_TRUE(dos_locate("T:\\who.txt", where, DosLookup::AsWritten));
  EXPECT_NE(fcntl(where.root, F_GETFD) & FD_CLOEXEC, 0);
}

// Threads resolve names beneath the drive while its root folder is swapped
// with another again and again: each open reads one of the two files whole,
// or finds no file while neither folder is in place, never a root descriptor
// closed under it.
TEST_F(KeptRoot, RootSwappedUnderOtherThreadsStaysOpenForThem) {
  folder.write("spare/who.txt", "second\n");
  const std::size_t before = open_descriptors() - dos_kept_roots();
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&] {
      while (!stop.load()) {
        const int fd = dos_open("T:\\who.txt", O_RDONLY);
        if (fd < 0) {
          if (errno != ENOENT) ++wrong;
          continue;
        }
        char bytes[16] = {};
        const ssize_t got = read(fd, bytes, sizeof bytes - 1);
        close(fd);
        if (got < 0 || (std::string(bytes) != "first\n" && std::string(bytes) != "second\n")) ++wrong;
      }
    });
  for (int swap = 0; swap < 2000; ++swap) {
    std::filesystem::rename(root(), folder.native("moving"));
    std::filesystem::rename(folder.native("spare"), root());
    std::filesystem::rename(folder.native("moving"), folder.native("spare"));
  }
  stop = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_NE(first_line("T:\\who.txt"), "(none)");
  EXPECT_EQ(open_descriptors() - dos_kept_roots(), before);
}

}  // namespace
