// What `ventarw run` says when a questionnaire did not do its work, which the
// module itself never says: each newcomer's mistake as a small fixture, with
// the lines it gives on standard error (the DOS name and the host path it
// led to) and the run's exit status: 3 no dialog shown, 4 OK and nothing
// written, 1 a chained module the host cannot start, 0 a run that did its
// work, Cancel included.
#include "tests/integration/ventarw_fixture.h"

#include <ostream>

namespace {

struct OutcomeCase {
  const char* id;
  std::string argline;
  const char* answers;  // the answers file's text; null: no --answers (OK as built)
  int exit_code;
  std::string err;  // standard error, whole; {c} stands for drive C:'s folder
};

// An argument line of 90 characters: the module reads 85, so the result
// script's name loses "2.RES".
const std::string kLongArgline =
    "C:\\QUESTIONNAIRES\\NEW CALLERS\\REGISTER.DLG,C:\\QUESTIONNAIRES\\NEW CALLERS\\REGISTRATION2.RES";
// A chained argument line of 90 characters, which loses "XXXXX".
const std::string kLongParams = "C:\\A.DLG,C:\\A.RES," + std::string(67, 'Y') + "XXXXX";

const std::string kNothing =
    "was closed with OK, and nothing was written: no text reached an answers file and no "
    "user record changed\n";

const OutcomeCase kOutcomes[] = {
    {"did_its_work", "C:\\A.DLG,C:\\A.RES", nullptr, 0, ""},
    {"dialog_script_missing", "C:\\MISSING.DLG,C:\\A.RES", nullptr, 3,
     "ventarw: the dialog script C:\\MISSING.DLG cannot be opened: {c}/MISSING.DLG: no such file or directory\n"
     "ventarw: no dialog was built for the argument line \"C:\\MISSING.DLG,C:\\A.RES\" (PLUGPROCESS returned 2)\n"},
    {"dialog_script_on_unmapped_drive", "D:\\A.DLG,C:\\A.RES", nullptr, 3,
     "ventarw: the dialog script D:\\A.DLG cannot be opened: its drive is not mapped (--drive)\n"
     "ventarw: no dialog was built for the argument line \"D:\\A.DLG,C:\\A.RES\" (PLUGPROCESS returned 2)\n"},
    {"no_dialog_script_named", ",C:\\A.RES", nullptr, 3,
     "ventarw: the argument line \",C:\\A.RES\" names no dialog script: its first field is empty\n"
     "ventarw: no dialog was built for the argument line \",C:\\A.RES\" (PLUGPROCESS returned 2)\n"},
    {"dialog_never_shown", "C:\\ZERO.DLG,C:\\A.RES", nullptr, 3,
     "ventarw: a dialog was built for the argument line \"C:\\ZERO.DLG,C:\\A.RES\" but never shown: PLUGPROCESS "
     "returned 2 without VNEXECDIALOG (ventarw check tells why)\n"},
    {"result_script_missing", "C:\\A.DLG,C:\\MISSING.RES", nullptr, 4,
     "ventarw: the result script C:\\MISSING.RES cannot be opened: {c}/MISSING.RES: no such file or directory\n"
     "ventarw: the dialog for the argument line \"C:\\A.DLG,C:\\MISSING.RES\" " +
         kNothing},
    {"answers_in_missing_folder", "C:\\A.DLG,C:\\NOFOLDER.RES", nullptr, 4,
     "ventarw: the answers file C:\\NO\\ANSWERS.TXT cannot be opened for writing: {c}/NO/ANSWERS.TXT: no such file or "
     "directory\n"
     "ventarw: the dialog for the argument line \"C:\\A.DLG,C:\\NOFOLDER.RES\" " +
         kNothing},
    {"header_only", "C:\\A.DLG,C:\\HEADER.RES", nullptr, 4,
     "ventarw: the dialog for the argument line \"C:\\A.DLG,C:\\HEADER.RES\" " + kNothing},
    {"argline_of_90", kLongArgline, nullptr, 4,
     "ventarw: the argument line \"" + kLongArgline +
         "\" is 90 characters, and the module reads only the first 85: "
         "\"2.RES\" is cut off\n"
         "ventarw: the result script C:\\QUESTIONNAIRES\\NEW CALLERS\\REGISTRATION cannot be opened: "
         "{c}/QUESTIONNAIRES/NEW CALLERS/REGISTRATION: no such file or directory\n"
         "ventarw: the dialog for the argument line \"" +
         kLongArgline + "\" " + kNothing},
    {"chained_script_missing", "C:\\A.DLG,C:\\CHAIN.RES", nullptr, 3,
     "ventarw: the dialog script C:\\MISSING.DLG cannot be opened: {c}/MISSING.DLG: no such file or directory\n"
     "ventarw: no dialog was built for the argument line \"C:\\MISSING.DLG,C:\\A.RES\" (PLUGPROCESS returned 2)\n"},
    {"chained_argline_cut", "C:\\A.DLG,C:\\LONGCHAIN.RES", nullptr, 0,
     "ventarw: the argument line \"" + kLongParams +
         "\" given with VNSLOTPLUGIN is 90 characters, and the chained "
         "module reads only the first 85: \"XXXXX\" is cut off\n"},
    {"chained_module_missing", "C:\\A.DLG,C:\\NOMODULE.RES", nullptr, 1,
     "ventarw: error: VNSLOTPLUGIN asked for a module that cannot be started: module NOSUCH.DLL not found beside the "
     "program ({bin})\n"},
    // Cancel asks for nothing to be written: the result script is not even
    // opened, so the missing folder it names is no fault of this run.
    {"cancel_given", "C:\\A.DLG,C:\\NOFOLDER.RES", R"({"close": "Cancel"})", 0, ""},
    {"list_file_missing", "C:\\LIST.DLG,C:\\A.RES", nullptr, 0,
     "ventarw: the list file C:\\NOLIST.TXT cannot be opened: {c}/NOLIST.TXT: no such file or directory\n"},
    {"corvex_refused", "C:\\A.DLG,C:\\BADFIELD.RES", nullptr, 0,
     "ventarw: Corvex refused the command \"[set(user,57,\"NOFIELD+10\")]\": unknown field NOFIELD\n"},
    {"record_change_is_an_answer", "C:\\A.DLG,C:\\RECORD.RES", nullptr, 0, ""},
};

void PrintTo(const OutcomeCase& row, std::ostream* out) { *out << row.id << " " << row.argline; }

class RunOutcomes : public VentarwRun, public ::testing::WithParamInterface<OutcomeCase> {
 protected:
  void SetUp() override {
    work.write("users.json", R"({"ID": 57})");
    ASSERT_EQ(with_db({"users", "import"}, {work.native("users.json")}).exit_code, 0);
    const std::string dialog = "DS,1,10,10,200,100,Survey\r\nEB,1,10,10,100,20,1\r\nBS,10,80,OK,OK\r\n";
    work.write("C/A.DLG", dialog);
    work.write("C/ZERO.DLG", dialog + "DS,1,0,10,200,100,Again\r\n");
    work.write("C/LIST.DLG", dialog + "LB,2,10,40,100,30,C:\\NOLIST.TXT\r\n");
    work.write("C/A.RES", "R,T,C:\\ANSWERS.TXT\r\nLT,page\r\nEL,1\r\n");
    work.write("C/NOFOLDER.RES", "R,T,C:\\NO\\ANSWERS.TXT\r\nLT,page\r\nEL,1\r\n");
    work.write("C/HEADER.RES", "R,TO,C:\\ANSWERS.TXT\r\n");
    work.write("C/QUESTIONNAIRES/NEW CALLERS/REGISTER.DLG", dialog);
    work.write("C/QUESTIONNAIRES/NEW CALLERS/REGISTRATION2.RES", "R,T,C:\\ANSWERS.TXT\r\nLT,page\r\n");
    work.write("C/CHAIN.RES", "R,T,C:\\ANSWERS.TXT\r\nLT,page\r\nCN,BRENVIK.DLL,\"C:\\MISSING.DLG,C:\\A.RES\"\r\n");
    work.write("C/LONGCHAIN.RES", "R,T,C:\\ANSWERS.TXT\r\nCN,BRENVIK.DLL,\"" + kLongParams + "\"\r\n");
    work.write("C/NOMODULE.RES", "R,T,C:\\ANSWERS.TXT\r\nLT,page\r\nCN,NOSUCH.DLL,\"C:\\A.DLG,C:\\A.RES\"\r\n");
    work.write("C/BADFIELD.RES", "R,T,C:\\ANSWERS.TXT\r\nLT,page\r\nAV,NOFIELD,10\r\n");
    work.write("C/RECORD.RES", "R,NONE,\r\nSV,CITY,LT,Springfield\r\n");
  }
};

TEST_P(RunOutcomes, SayWhatWentWrongAndExitWithTheStatus) {
  const OutcomeCase& c = GetParam();
  std::vector<std::string> args;
  if (c.answers != nullptr) args = {"--answers", work.write("answers.json", c.answers)};
  std::string err = c.err;
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"{c}", drive_c},
                                   {"{bin}", std::filesystem::path(VENTARW_PROGRAM).parent_path().string()}})
    for (std::size_t at; (at = err.find(key)) != std::string::npos;) err.replace(at, key.size(), value);

  const Outcome ran = run_slot(args, c.argline);
  EXPECT_EQ(ran.exit_code, c.exit_code) << ran.err;
  // The check's lines before the run are the scripts' (RunSaysTheChecksErrorsFirst).
  EXPECT_EQ(without_check_lines(ran.err), err);
  EXPECT_EQ(ran.out, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, RunOutcomes, ::testing::ValuesIn(kOutcomes), case_id<OutcomeCase>);

// The statuses run gives are the ones its help lists.
TEST_F(VentarwRun, RunHelpListsTheExitStatuses) {
  const Outcome help = ventarw({"run", "--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* status :
       {"3 when no dialog was built or none was shown", "a dialog was closed with OK and nothing was written",
        "5 when the run was not completed and nothing\nof it was kept"})
    EXPECT_NE(help.out.find(status), std::string::npos) << status << " in:\n" << help.out;
}

}  // namespace
