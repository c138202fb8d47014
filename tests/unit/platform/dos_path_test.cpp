// dos_native_path: drive letters, separators, ".." at a drive's root, and
// names found whatever their case while new names keep theirs.
#include "platform/dos_path.h"
#include "platform/dos_text.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Runs a test body in another current folder and goes back afterwards.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::filesystem::path& folder) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~CurrentFolder() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

// The same drive map the test found, restored at the end.
class SavedDrive {
 public:
  explicit SavedDrive(char letter) : letter_(letter) {
    const std::string name = std::string("VENTARW_DRIVE_") + letter;
    if (const char* folder = std::getenv(name.c_str())) folder_ = folder;
  }
  ~SavedDrive() { dos_map_drive(letter_, folder_); }

 private:
  char letter_;
  std::string folder_;
};

struct PathCase {
  const char* id;
  const char* dos_name;
  const char* native;  // below the folder drive T: is mapped to
};

// The folder holds Data/list.txt, Mix and mix.
const std::vector<PathCase> kPathCases = {
    {"exact_case", "T:\\Data\\list.txt", "Data/list.txt"},
    {"other_case", "t:\\DATA\\LIST.TXT", "Data/list.txt"},
    {"forward_slashes", "T:/data/List.txt", "Data/list.txt"},
    {"mixed_separators", "T:\\data/list.txt", "Data/list.txt"},
    {"doubled_separators", "T:\\\\data\\\\list.txt", "Data/list.txt"},
    {"drive_relative", "T:data\\list.txt", "Data/list.txt"},
    {"new_file_keeps_case", "T:\\data\\New.TXT", "Data/New.TXT"},
    {"new_folder_keeps_case", "T:\\NewDir\\Sub.txt", "NewDir/Sub.txt"},
    {"exact_match_preferred", "T:\\mix", "mix"},
    {"first_match_by_name", "T:\\MIX", "Mix"},
    {"dot_dot_inside", "T:\\Data\\..\\DATA\\list.txt", "Data/list.txt"},
    {"dot_dot_clamped_at_root", "T:\\..\\..\\data\\list.txt", "Data/list.txt"},
    {"dots", "T:\\.\\data\\.\\list.txt", "Data/list.txt"},
};

// Names the row in test names and failure messages.
void PrintTo(const PathCase& row, std::ostream* out) { *out << row.id; }

class PathCases : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathCases, ResolvesBelowTheDrive) {
  const PathCase& c = GetParam();
  SavedDrive saved('T');
  TempFolder folder;
  folder.write("Data/list.txt", "x");
  folder.write("Mix", "upper");
  folder.write("mix", "lower");
  dos_map_drive('T', folder.path().string());
  EXPECT_EQ(dos_native_path(c.dos_name), folder.native(c.native)) << c.dos_name;
}

INSTANTIATE_TEST_SUITE_P(Platform, PathCases, ::testing::ValuesIn(kPathCases),
                         [](const auto& row) { return std::string(row.param.id); });

TEST(DosPath, DriveMapIsKeptInTheEnvironment) {
  SavedDrive saved('K');
  dos_map_drive('k', "/srv/bbs");
  const char* value = std::getenv("VENTARW_DRIVE_K");
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "/srv/bbs");
  EXPECT_EQ(dos_native_path("K:\\x"), "/srv/bbs/x");
  dos_map_drive('K', "");
  EXPECT_EQ(std::getenv("VENTARW_DRIVE_K"), nullptr);
}

TEST(DosPath, UnmappedDriveOpensNothing) {
  SavedDrive saved('Q');
  dos_map_drive('Q', "");
  EXPECT_EQ(dos_native_path("Q:\\x.txt"), "");
  DosTextReader reader;
  EXPECT_FALSE(reader.open("Q:\\x.txt"));
  DosTextWriter writer;
  EXPECT_FALSE(writer.open("Q:\\x.txt", DosTextWriter::Mode::Append));
}

TEST(DosPath, DriveCIsTheCurrentFolderUnlessMapped) {
  SavedDrive saved('C');
  TempFolder current, mapped;
  current.write("Here/a.txt", "x");
  mapped.write("There/b.txt", "x");
  CurrentFolder in(current.path());
  dos_map_drive('C', "");
  EXPECT_EQ(dos_native_path("c:\\here\\A.TXT"), "./Here/a.txt");
  EXPECT_EQ(dos_native_path("\\HERE\\a.txt"), "./Here/a.txt");
  EXPECT_EQ(dos_native_path("here\\a.txt"), "./Here/a.txt");
  EXPECT_EQ(dos_native_path("..\\..\\here\\a.txt"), "./Here/a.txt");
  EXPECT_EQ(dos_native_path(""), ".");

  dos_map_drive('C', mapped.path().string());
  EXPECT_EQ(dos_native_path("\\there\\B.txt"), mapped.native("There/b.txt")) << "a rooted name is on C:";
  EXPECT_EQ(dos_native_path("C:\\..\\there\\b.txt"), mapped.native("There/b.txt"));
  EXPECT_EQ(dos_native_path("here\\a.txt"), "./Here/a.txt") << "a relative name stays in the current folder";
}

TEST(DosPath, OpensWhatTheWrongCaseNames) {
  SavedDrive saved('T');
  TempFolder folder;
  folder.write("Scripts/Survey.Txt", "line\n");
  dos_map_drive('T', folder.path().string());
  DosTextReader reader;
  ASSERT_TRUE(reader.open("T:\\SCRIPTS\\SURVEY.TXT"));
  char line[16];
  ASSERT_TRUE(reader.read_line(line, sizeof line));
  EXPECT_STREQ(line, "line");
}

}  // namespace
