// The check before a command starts: run and preview say the scripts' errors
// as `ventarw check` gives them and go on; serve refuses scripts with an
// error; and run never closes with OK a dialog that has no OK button, since
// no caller could.
#include "tests/integration/ventarw_fixture.h"

namespace {

class StartCheck : public VentarwRun {
 protected:
  void SetUp() override {
    work.write("users.json", R"({"ID": 57})");
    ASSERT_EQ(with_db({"users", "import"}, {work.native("users.json")}).exit_code, 0);
    // A dialog with a Cancel button alone, and a result script that would write.
    work.write("C/NOOK.DLG", "DS,1,10,10,200,100,No way out\r\nEB,1,10,10,100,20,1\r\nBS,10,80,CANCEL,Cancel\r\n");
    work.write("C/A.RES", "R,T,C:\\ANSWERS.TXT\r\nEB,1\r\nEL,1\r\n");
  }
  const std::string no_ok_line =
      "ventarw: check: C/NOOK.DLG: error: the dialog has no OK button: the caller cannot send the answers [no-ok] "
      "(C:\\NOOK.DLG)\n";
};

TEST_F(StartCheck, RunSaysTheErrorsAndNeverClosesADialogWithoutOkWithOk) {
  const Outcome ran = run_slot({}, "C:\\NOOK.DLG,C:\\A.RES");
  EXPECT_EQ(ran.exit_code, 1) << ran.err;
  EXPECT_EQ(ran.err, no_ok_line +
                         "ventarw: error: dialog 1 (\"No way out\") has no OK button, so no caller could close it "
                         "with OK, and the run does not either: nothing is written (`ventarw check` names its "
                         "script; an --answers file can close it with \"Cancel\")\n");
  EXPECT_FALSE(std::filesystem::exists(drive_c + "/ANSWERS.TXT"));

  // OK asked for in the answers file is refused the same way; Cancel is what a caller can do.
  const std::string ok = work.write("ok.json", R"({"close": "OK", "controls": {"1": "typed"}})");
  const Outcome asked = run_slot({"--answers", ok}, "C:\\NOOK.DLG,C:\\A.RES");
  EXPECT_EQ(asked.exit_code, 1);
  EXPECT_NE(asked.err.find(ok + " can close it with \"Cancel\")"), std::string::npos) << asked.err;
  EXPECT_FALSE(std::filesystem::exists(drive_c + "/ANSWERS.TXT"));
  const Outcome cancelled =
      run_slot({"--answers", work.write("cancel.json", R"({"close": "Cancel"})")}, "C:\\NOOK.DLG,C:\\A.RES");
  EXPECT_EQ(cancelled.exit_code, 0) << cancelled.err;
  EXPECT_EQ(cancelled.err, no_ok_line);
}

TEST_F(StartCheck, PreviewSaysTheErrorsAndDrawsAllTheSame) {
  const Outcome shown = with_db({"preview"}, {"--drive", "C=" + drive_c, "C:\\NOOK.DLG"});
  EXPECT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_EQ(shown.out, "");
  EXPECT_EQ(shown.err, no_ok_line +
                           "ventarw: C:\\NOOK.DLG: no layout problems: no item overlaps another or reaches "
                           "past the dialog\n");
}

TEST_F(StartCheck, ServeRefusesScriptsWithAnErrorBeforeItListens) {
  const Outcome served =
      with_db({"serve"}, {"--drive", "C=" + drive_c, "--listen", "127.0.0.1:0", "C:\\NOOK.DLG,C:\\A.RES"});
  EXPECT_EQ(served.exit_code, 1);
  EXPECT_EQ(served.err, no_ok_line +
                            "ventarw: error: the scripts of the argument line \"C:\\NOOK.DLG,C:\\A.RES\" have an error "
                            "(above, as `ventarw check` gives them), which callers would meet: serve does not start; "
                            "mend them, or give --force to serve them all the same\n");
}

// The run of another module is not a questionnaire's: its argument line is
// not read as two scripts.
TEST_F(StartCheck, AnotherModulesArgumentLineIsNotChecked) {
  const Outcome ran = run_slot({"--plugin", MISSING_EXPORT_MODULE}, "anything at all");
  EXPECT_EQ(ran.exit_code, 1);
  EXPECT_EQ(ran.err.find("ventarw: check:"), std::string::npos) << ran.err;
}

}  // namespace
