// The drives of `ventarw` are the --drive options and nothing else: a drive
// map or a current drive and directory left in the environment by whoever
// started it (as the process-wide drive state of a host would be) maps
// nothing, for every command that reads or runs scripts.
#include "tests/integration/ventarw_fixture.h"

#include <cstdlib>
#include <ostream>

namespace {

// Environment variables set for the programs the test starts.
class Inherited {
 public:
  Inherited(std::initializer_list<std::pair<std::string, std::string>> variables) {
    for (const auto& [name, value] : variables) {
      setenv(name.c_str(), value.c_str(), 1);
      names_.push_back(name);
    }
  }
  ~Inherited() {
    for (const std::string& name : names_) unsetenv(name.c_str());
  }
  Inherited(const Inherited&) = delete;
  Inherited& operator=(const Inherited&) = delete;

 private:
  std::vector<std::string> names_;
};

struct InheritedCase {
  const char* id;
  const char* result_script;  // the header of D.RES, which `run` runs
  const char* lands;          // where the answers must land, below the work folder
  int exit_code;              // 4: nothing could be written
};

// Each row runs with E: left mapped to the folder E (beside drive C:),
// E: as the current drive and C:'s current directory left at \SUB.
// clang-format off
const InheritedCase kInheritedCases[] = {
  {"drive_e_unmapped",   "R,T,E:\\ANSWERS.TXT", nullptr,         4},
  {"current_drive_is_c", "R,T,ANSWERS.TXT",     "C/ANSWERS.TXT", 0},
  {"c_at_its_root",      "R,T,C:ANSWERS.TXT",   "C/ANSWERS.TXT", 0},
};
// clang-format on

// Names the row and its input in test names and failure messages.
void PrintTo(const InheritedCase& row, std::ostream* out) { *out << row.id << " " << row.result_script; }

class InheritedDrives : public VentarwRun, public ::testing::WithParamInterface<InheritedCase> {
 protected:
  void SetUp() override {
    work.write("users.json", R"({"ID": 5})");
    ASSERT_EQ(with_db({"users", "import"}, {work.native("users.json")}).exit_code, 0);
    work.write("C/D.DLG", "DS,1,10,10,100,60,T\r\nCL,2,1,1,50,40,E:\\LIST.TXT\r\nBS,10,30,OK,OK\r\n");
    work.write("C/SUB/keep", "");
    work.write("E/LIST.TXT", "one\r\n");
    work.write("E/D.DLG", "DS,1,10,10,100,60,T\r\nBS,10,30,OK,OK\r\n");
  }
  Inherited inherited{
      {"VENTARW_DRIVE_E", work.native("E")}, {"VENTARW_CURRENT_DRIVE", "E"}, {"VENTARW_CURRENT_DIR_C", "SUB"}};
};

TEST_P(InheritedDrives, RunWritesOnlyToTheDrivesGiven) {
  const InheritedCase& c = GetParam();
  work.write("C/D.RES", std::string(c.result_script) + "\r\nLT,answer\r\n");
  const Outcome ran = run_slot({}, "C:\\D.DLG,C:\\D.RES");
  EXPECT_EQ(ran.exit_code, c.exit_code) << ran.err;
  EXPECT_FALSE(std::filesystem::exists(work.native("E/ANSWERS.TXT"))) << c.result_script;
  EXPECT_FALSE(std::filesystem::exists(work.native("C/SUB/ANSWERS.TXT"))) << c.result_script;
  if (c.lands != nullptr) {
    EXPECT_EQ(read_bytes(work.native(c.lands)), "answer") << c.result_script;
  }
}

INSTANTIATE_TEST_SUITE_P(Drives, InheritedDrives, ::testing::ValuesIn(kInheritedCases), case_id<InheritedCase>);

TEST_F(InheritedDrives, CheckAndPreviewSeeNoDriveE) {
  work.write("C/D.RES", "R,T,C:\\ANSWERS.TXT\r\nCL,2\r\n");
  const Outcome checked = ventarw({"check", "--drive", "C=" + drive_c, "C:\\D.DLG", "C:\\D.RES"});
  EXPECT_EQ(checked.exit_code, 1) << checked.out << checked.err;
  EXPECT_NE(checked.out.find("list file \"E:\\LIST.TXT\" cannot be opened"), std::string::npos) << checked.out;

  const Outcome shown = with_db({"preview"}, {"--drive", "C=" + drive_c, "E:\\D.DLG"});
  EXPECT_EQ(shown.exit_code, 1) << shown.out;
  EXPECT_NE(shown.err.find("E:\\D.DLG builds no dialog"), std::string::npos) << shown.err;
}

}  // namespace
