// The DOS path layer: drive letters, separators, ".." at a drive's root,
// names found whatever their case while new names keep theirs, names
// without a drive taken from the current drive and directory, device names,
// and links that must not lead out of their drive.
#include "platform/dos_path.h"
#include "platform/dos_text.h"
#include "tests/support/current_folder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

// The drive map, current drive and directories the test found, restored at
// the end; the resolver back to the kernel's.
class SavedDrives {
 public:
  SavedDrives() {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      if (text.rfind("VENTARW_", 0) != 0) continue;
      const std::size_t equals = text.find('=');
      saved_.emplace_back(text.substr(0, equals), text.substr(equals + 1));
    }
  }
  ~SavedDrives() {
    dos_clear_drives();
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    dos_set_resolver(DosResolver::Kernel);
  }

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
};

// Every entry below a folder, as paths relative to it.
std::vector<std::string> entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    names.push_back(std::filesystem::relative(entry.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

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
  SavedDrives saved;
  TempFolder folder;
  folder.write("Data/list.txt", "x");
  folder.write("Mix", "upper");
  folder.write("mix", "lower");
  dos_map_drive('T', folder.path().string());
  const std::string native = folder.native(c.native);
  EXPECT_EQ(dos_native_path(c.dos_name), native) << c.dos_name;
  // Opening finds that same file, or creates it there when its folder exists.
  if (std::filesystem::exists(native)) {
    DosTextReader reader;
    ASSERT_TRUE(reader.open(c.dos_name)) << c.dos_name;
    char line[16];
    ASSERT_TRUE(reader.read_line(line, sizeof line));
    EXPECT_EQ(line, read_bytes(native)) << c.dos_name;
  } else if (std::filesystem::exists(std::filesystem::path(native).parent_path())) {
    DosTextWriter writer;
    ASSERT_TRUE(writer.open(c.dos_name, DosTextWriter::Mode::Append)) << c.dos_name;
    writer.write("new");
    ASSERT_TRUE(writer.close());
    EXPECT_EQ(read_bytes(native), "new") << c.dos_name;
  }
}

INSTANTIATE_TEST_SUITE_P(Platform, PathCases, ::testing::ValuesIn(kPathCases),
                         [](const auto& row) { return std::string(row.param.id); });

// Names without a drive letter, or without a leading backslash, as DOS
// takes them: from the current drive and that drive's current directory.
struct RelativeCase {
  const char* id;
  char current_drive;
  const char* c_directory;  // the current directory of C:
  const char* t_directory;  // and of T:
  const char* dos_name;     // a new file, written once
  const char* native;       // where it must land, below the scratch folder (C: is c/, T: is t/)
};

// clang-format off
const std::vector<RelativeCase> kRelativeCases = {
  {"no_drive",                 'C', "",           "",      "esc.txt",             "c/esc.txt"},
  {"no_drive_up_clamped",      'C', "",           "",      "..\\..\\esc.txt",     "c/esc.txt"},
  {"no_drive_in_directory",    'C', "\\Data",     "",      "esc.txt",             "c/Data/esc.txt"},
  {"up_from_directory",        'C', "\\Data",     "",      "..\\esc.txt",         "c/esc.txt"},
  {"rooted_leaves_directory",  'C', "\\Data",     "",      "\\esc.txt",           "c/esc.txt"},
  {"directory_clamped",        'C', "..\\..\\Data", "",    "esc.txt",             "c/Data/esc.txt"},
  {"current_drive_t",          'T', "\\Data",     "",      "esc.txt",             "t/esc.txt"},
  {"drive_relative",           'C', "\\Data",     "\\Sub", "T:esc.txt",           "t/Sub/esc.txt"},
  {"drive_rooted",             'C', "",           "\\Sub", "T:\\esc.txt",         "t/esc.txt"},
  {"other_case_directory",     'C', "\\DATA",     "",      "ESC.TXT",             "c/Data/ESC.TXT"},
};
// clang-format on

void PrintTo(const RelativeCase& row, std::ostream* out) { *out << row.id; }

class RelativeCases : public ::testing::TestWithParam<RelativeCase> {};

// The process's own folder is another, empty one: nothing may land there.
TEST_P(RelativeCases, LandOnTheCurrentDriveNotInTheProcessFolder) {
  const RelativeCase& c = GetParam();
  SavedDrives saved;
  TempFolder folder, process_folder;
  folder.write("c/Data/keep", "");
  folder.write("t/Sub/keep", "");
  dos_map_drive('C', folder.native("c"));
  dos_map_drive('T', folder.native("t"));
  dos_set_current_drive(c.current_drive);
  dos_set_current_directory('C', c.c_directory);
  dos_set_current_directory('T', c.t_directory);
  CurrentFolder in(process_folder.path());
  DosTextWriter writer;
  ASSERT_TRUE(writer.open(c.dos_name, DosTextWriter::Mode::Append)) << c.dos_name;
  writer.write("x");
  ASSERT_TRUE(writer.close());
  EXPECT_EQ(read_bytes(folder.native(c.native)), "x") << c.dos_name;
  EXPECT_EQ(entries(process_folder.path()), std::vector<std::string>{}) << c.dos_name;
}

INSTANTIATE_TEST_SUITE_P(Platform, RelativeCases, ::testing::ValuesIn(kRelativeCases),
                         [](const auto& row) { return std::string(row.param.id); });

// Device names open no file; NUL takes writes and reads as empty. Names
// that only look like one are files.
enum class Opens { File, Discards, Nothing };

struct DeviceCase {
  const char* id;
  const char* dos_name;
  Opens opens;
};

// clang-format off
const std::vector<DeviceCase> kDeviceCases = {
  {"nul",               "T:\\NUL",             Opens::Discards},
  {"nul_lower_ext",     "T:\\nul.txt",         Opens::Discards},
  {"nul_in_folder",     "T:\\Data\\Nul.Dat",   Opens::Discards},
  {"nul_no_drive",      "nul",                 Opens::Discards},
  {"con",               "T:\\CON",             Opens::Nothing},
  {"con_ext",           "T:\\con.txt",         Opens::Nothing},
  {"con_no_drive",      "CON",                 Opens::Nothing},
  {"aux",               "T:\\Aux",             Opens::Nothing},
  {"prn",               "T:\\PRN.LOG",         Opens::Nothing},
  {"com1",              "T:\\COM1",            Opens::Nothing},
  {"com9_ext",          "T:\\com9.x",          Opens::Nothing},
  {"lpt1",              "T:\\LPT1",            Opens::Nothing},
  {"lpt9",              "T:\\Data\\lpt9",      Opens::Nothing},
  {"con_as_folder",     "T:\\CON\\a.txt",      Opens::Nothing},
  {"nul_as_folder",     "T:\\NUL\\a.txt",      Opens::Nothing},
  {"com0_is_a_file",    "T:\\COM0",            Opens::File},
  {"com10_is_a_file",   "T:\\COM10",           Opens::File},
  {"lpt_is_a_file",     "T:\\LPT",             Opens::File},
  {"console_is_a_file", "T:\\CONSOLE",         Opens::File},
  {"null_is_a_file",    "T:\\NULL.TXT",        Opens::File},
  {"con_extension",     "T:\\X.CON",           Opens::File},
};
// clang-format on

void PrintTo(const DeviceCase& row, std::ostream* out) { *out << row.id; }

class DeviceCases : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceCases, OpenNoFile) {
  const DeviceCase& c = GetParam();
  SavedDrives saved;
  TempFolder folder, process_folder;
  folder.write("Data/keep", "");
  dos_map_drive('T', folder.path().string());
  dos_set_current_drive('T');
  CurrentFolder in(process_folder.path());
  DosTextWriter writer;
  const bool opened = writer.open(c.dos_name, DosTextWriter::Mode::Append);
  EXPECT_EQ(opened, c.opens != Opens::Nothing) << c.dos_name;
  writer.write("lost?");
  EXPECT_TRUE(writer.close()) << c.dos_name;

  DosTextReader reader;
  ASSERT_EQ(reader.open(c.dos_name), c.opens != Opens::Nothing) << c.dos_name;
  char line[16] = "";
  EXPECT_EQ(reader.read_line(line, sizeof line), c.opens == Opens::File) << c.dos_name;

  const std::vector<std::string> made = entries(folder.path());
  EXPECT_EQ(made.size(), c.opens == Opens::File ? 3u : 2u) << c.dos_name << ": " << ::testing::PrintToString(made);
  EXPECT_EQ(entries(process_folder.path()), std::vector<std::string>{}) << c.dos_name;
}

INSTANTIATE_TEST_SUITE_P(Platform, DeviceCases, ::testing::ValuesIn(kDeviceCases),
                         [](const auto& row) { return std::string(row.param.id); });

// Symbolic links in drive T:, read and written by the text files. The drive
// holds Data/list.txt; a folder beside the drive holds target.txt.
enum class Leads { Outside, Inside };

struct LinkCase {
  const char* id;
  const char* link;      // made in the drive
  const char* target;    // what it points to: {out} is the outside folder, {rel} the way there from the link, {in} the
                         // drive's folder
  const char* dos_name;  // the name read and written; {outname} is the outside folder's name
  Leads leads;
};

// clang-format off
const std::vector<LinkCase> kLinkCases = {
  {"file_out_absolute",     "out.txt",    "{out}/target.txt",    "T:\\out.txt",             Leads::Outside},
  {"file_out_relative",     "rel.txt",    "{rel}/target.txt",    "T:\\REL.TXT",             Leads::Outside},
  {"folder_out",            "Sub",        "{out}",               "T:\\sub\\TARGET.TXT",     Leads::Outside},
  {"folder_out_relative",   "Up",         "{rel}",               "T:\\Up\\target.txt",      Leads::Outside},
  {"parent_of_root",        "Top",        "..",                  "T:\\Top\\{outname}\\x", Leads::Outside},
  // An absolute link is refused even where it points inside the drive.
  {"inside_absolute",       "abs.txt",    "{in}/Data/list.txt",  "T:\\abs.txt",             Leads::Outside},
  {"file_inside",           "in.txt",     "Data/list.txt",       "T:\\in.txt",              Leads::Inside},
  {"folder_inside",         "Docs",       "Data",                "T:\\DOCS\\LIST.TXT",      Leads::Inside},
  {"inside_up_and_down",    "Data/up.txt", "../Data/list.txt",   "T:\\data\\up.txt",        Leads::Inside},
};
// clang-format on

void PrintTo(const LinkCase& row, std::ostream* out) { *out << row.id; }

std::string replaced(std::string text, const std::string& key, const std::string& value) {
  if (const std::size_t at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
  return text;
}

class LinkCases : public ::testing::TestWithParam<std::tuple<LinkCase, DosResolver>> {};

// A link that leaves the drive is an unopenable file: nothing is read
// from or written to the file outside. One that stays inside is followed
// where the kernel resolves beneath the root; the walk follows no link.
TEST_P(LinkCases, StayInsideTheDrive) {
  const auto& [c, resolver] = GetParam();
  SavedDrives saved;
  dos_set_resolver(resolver);
  TempFolder drive, outside;
  drive.write("Data/list.txt", "inside\r\n");
  outside.write("target.txt", "outside\r\n");
  outside.write("x", "outside\r\n");
  const std::filesystem::path link = drive.path() / c.link;
  std::string target = replaced(c.target, "{out}", outside.path().string());
  target = replaced(target, "{in}", drive.path().string());
  target = replaced(target, "{rel}", std::filesystem::relative(outside.path(), link.parent_path()).string());
  std::filesystem::create_symlink(target, link);
  const std::string dos_name = replaced(c.dos_name, "{outname}", outside.path().filename().string());
  dos_map_drive('T', drive.path().string());
  const bool followed = c.leads == Leads::Inside && dos_resolver() == DosResolver::Kernel;

  DosTextReader reader;
  ASSERT_EQ(reader.open(dos_name.c_str()), followed) << dos_name << " -> " << target;
  if (followed) {
    char line[16];
    ASSERT_TRUE(reader.read_line(line, sizeof line));
    EXPECT_STREQ(line, "inside");
  }
  DosTextWriter writer;
  EXPECT_EQ(writer.open(dos_name.c_str(), DosTextWriter::Mode::Append), followed) << dos_name;
  writer.write("more\n");
  writer.close();
  EXPECT_EQ(writer.open(dos_name.c_str(), DosTextWriter::Mode::Truncate), followed) << dos_name;
  writer.close();
  EXPECT_EQ(read_bytes(outside.native("target.txt")), "outside\r\n") << c.dos_name;
  EXPECT_EQ(read_bytes(outside.native("x")), "outside\r\n") << c.dos_name;
  EXPECT_EQ(outside.names(), (std::vector<std::string>{"target.txt", "x"})) << c.dos_name;
}

INSTANTIATE_TEST_SUITE_P(Platform, LinkCases,
                         ::testing::Combine(::testing::ValuesIn(kLinkCases),
                                            ::testing::Values(DosResolver::Kernel, DosResolver::Walk)),
                         [](const auto& row) {
                           return std::string(std::get<0>(row.param).id) +
                                  (std::get<1>(row.param) == DosResolver::Walk ? "_walk" : "_kernel");
                         });

TEST(DosPath, DriveMapIsKeptInTheEnvironment) {
  SavedDrives saved;
  dos_map_drive('k', "/srv/bbs");
  const char* value = std::getenv("VENTARW_DRIVE_K");
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "/srv/bbs");
  EXPECT_EQ(dos_native_path("K:\\x"), "/srv/bbs/x");
  dos_map_drive('K', "");
  EXPECT_EQ(std::getenv("VENTARW_DRIVE_K"), nullptr);
}

TEST(DosPath, ClearingForgetsEveryDriveAndDirectory) {
  SavedDrives saved;
  setenv("VENTARW_DRIVE_E", "/srv/inherited", 1);
  dos_set_current_drive('E');
  dos_set_current_directory('C', "\\Answers");
  setenv("VENTARW_OTHER", "kept", 1);
  dos_clear_drives();
  for (const char* name : {"VENTARW_DRIVE_E", "VENTARW_CURRENT_DRIVE", "VENTARW_CURRENT_DIR_C"})
    EXPECT_EQ(std::getenv(name), nullptr) << name;
  EXPECT_STREQ(std::getenv("VENTARW_OTHER"), "kept");
  unsetenv("VENTARW_OTHER");
  EXPECT_EQ(dos_native_path("E:\\x"), "");
}

TEST(DosPath, UnmappedDriveOpensNothing) {
  SavedDrives saved;
  dos_map_drive('Q', "");
  EXPECT_EQ(dos_native_path("Q:\\x.txt"), "");
  DosTextReader reader;
  EXPECT_FALSE(reader.open("Q:\\x.txt"));
  DosTextWriter writer;
  EXPECT_FALSE(writer.open("Q:\\x.txt", DosTextWriter::Mode::Append));
}

TEST(DosPath, DriveCIsTheCurrentFolderUnlessMapped) {
  SavedDrives saved;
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
  EXPECT_EQ(dos_native_path("there\\b.txt"), mapped.native("There/b.txt")) << "a relative name is on C: too";
}

TEST(DosPath, OpensWhatTheWrongCaseNames) {
  SavedDrives saved;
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

namespace {

// The drive state comes back whole: mappings added, changed and removed
// after it was taken are undone, the current drive and directory too.
TEST(DriveState, IsPutBackAsItWas) {
  dos_clear_drives();
  dos_map_drive('C', "/srv/c");
  dos_map_drive('D', "/srv/d");
  dos_set_current_directory('C', "\\ANSWERS");
  const DosDriveState before = dos_save_drives();
  ASSERT_EQ(before.variables.size(), 3u);
  dos_map_drive('C', "/srv/other");
  dos_map_drive('D', "");
  dos_map_drive('E', "/srv/e");
  dos_set_current_drive('E');
  dos_set_current_directory('C', "");
  EXPECT_NE(dos_save_drives(), before);
  dos_restore_drives(before);
  EXPECT_EQ(dos_save_drives(), before);
  dos_clear_drives();
  EXPECT_TRUE(dos_save_drives().variables.empty());
}

}  // namespace
