// The two examples run end to end through the real ventarw and brenvik.so:
// answers files byte for byte, recnum.dat, the records after the run, the
// trace, and the survey's two chained pages across two runs.
#include "tests/integration/ventarw_fixture.h"

namespace {

// One argument for the slot: the dialog script, a comma, then the result script, both as DOS paths
// on drive C. The trace expects VNARGS to give back exactly this text.
constexpr const char* kRegistration = "C:\\REGISTER.DLG,C:\\REGISTER.RES";
constexpr const char* kSurvey = "C:\\PAGE1.DLG,C:\\PAGE1.RES";
// Passed with --now to fix the clock; the trace expects VNSYSTIME to give "14:05", which the real
// time would match for one minute a day.
constexpr const char* kNow = "2026-12-22T14:05:00";

class Registration : public VentarwRun {
 protected:
  void SetUp() override { use_example("registration"); }
  // Checks nothing itself, so each test can judge the outcome. Called twice in one test, it works
  // on the same drive and records, so the effects add up.
  Outcome run() const { return run_slot({"--answers", drive_c + "/answers.json", "--now", kNow}, kRegistration); }
};

TEST_F(Registration, WritesTheExpectedAnswersFileAndKeepsStandardOutputClean) {
  const Outcome ran = run();
  // ASSERT ends the test here, since comparing files after a failed run would only bury the
  // message from standard error.
  ASSERT_EQ(ran.exit_code, 0) << ran.err;
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, "");
  EXPECT_EQ(read_bytes(drive_c + "/ANSWERS.TXT"), expected("registration", "ANSWERS.TXT"));
}

TEST_F(Registration, StoresTheAnswersIntoTheRecordAndCreditsTheBalance) {
  ASSERT_EQ(run().exit_code, 0);
  const nlohmann::json after = user(57);
  EXPECT_EQ(after["FIRST"], "Ann");  // SV,FIRST,EB,1
  EXPECT_EQ(after["LAST"], "Lee");   // SV,LAST,EB,2
  EXPECT_EQ(after["CITY"], "Springfield");
  EXPECT_EQ(after["USERBALANCE"], 35);   // AV,BALANCE,10 through Corvex, from 25
  EXPECT_EQ(after["HANDLE"], "annlee");  // not named by the result script
  // The credit goes through a Corvex command that names user 57 alone, so this record must not
  // gain the 10.
  EXPECT_EQ(user(102)["USERBALANCE"], 140);
}

TEST_F(Registration, ASecondRunAppendsToTheAnswersFile) {
  ASSERT_EQ(run().exit_code, 0);
  ASSERT_EQ(run().exit_code, 0);
  const std::string once = expected("registration", "ANSWERS.TXT");
  EXPECT_EQ(read_bytes(drive_c + "/ANSWERS.TXT"), once + once);
  // The credit is applied once per run: 25 + 10 + 10 = 45.
  EXPECT_EQ(user(57)["USERBALANCE"], 45);
}

TEST_F(Registration, CancelWritesNothingAndChangesNoRecord) {
  // Control 1 carries a text that differs from the record on purpose: if Cancel were ignored, the
  // result script would store it in FIRST and the check below would fail.
  work.write("cancel.json", R"({"close": "Cancel", "controls": {"1": "Anna"}})");
  const Outcome ran = run_slot({"--answers", work.native("cancel.json")}, kRegistration);
  ASSERT_EQ(ran.exit_code, 0) << ran.err;
  // The file must not exist at all; an empty one would mean that it was opened before the close
  // code was looked at.
  EXPECT_FALSE(std::filesystem::exists(drive_c + "/ANSWERS.TXT"));
  EXPECT_EQ(user(57)["FIRST"], "ann");
  EXPECT_EQ(user(57)["USERBALANCE"], 25);
}

// Trace lines in the order they must appear; "..." stands for any text.
const char* const kRegistrationTrace[] = {
    R"(VNCAPTION("Dantrel"))",
    R"(VNARGS(86) -> "C:\\REGISTER.DLG,C:\\REGISTER.RES")",
    R"(VNNEWDIALOG("New caller registration", 20, 20, 270, 250))",
    R"(VNITEMSTATIC(65535, 5, 5, 260, 30, 0x50000000, ""))",
    R"(VNITEMBORSHADE(65535, 5, 5, 260, 30, 0x50008000, ""))",
    R"(VNGETUSERFIRST(60) -> "ann")",
    R"(VNITEMSTATIC(65535, 10, 20, 120, 9, 0x50000000, "ann  lee"))",
    R"(VNGETSYSSYSTEMNAME(80) -> "Harbour Lights BBS")",
    R"(VNITEMEDIT(1001, 75, 40, 110, 13, 0x50811044))",
    R"(VNLIMITTEXT(1001, 19))",
    R"(VNGETUSERFIRST(20) -> "ann")",
    R"(VNSETSTRING(1001, "ann"))",
    R"(VNITEMEDIT(1004, 75, 85, 185, 33, 0x50811044))",
    R"(VNITEMBORCHECK(1005, 10, 125, 120, 8, 0x50010003, "Send me the newsletter"))",
    R"(VNSETCHECK(1005))",
    R"(VNITEMSTATIC(64536, 0, 0, 1, 1, 0x50020000, ""))",
    R"(VNITEMBORRADIO(1008, 150, 142, 100, 8, 0x50010009, "Telnet"))",
    R"(VNITEMLISTBOX(1010, 10, 175, 80, 45, 0x50A10003))",
    R"(VNLBADDSTRING(1010, "Programming"))",
    R"(VNLBSELECT(1010, 2))",
    R"(VNITEMLISTBOX(1011, 95, 175, 80, 45, 0x50A1000B))",
    R"(VNITEMCOMBOBOX(1012, 180, 175, 80, 60, 0x50210003))",
    R"(VNCBADDSTRING(1012, "Under 18"))",
    R"(VNITEMBUTTON(1, 75, 228, 40, 15, 0x50010001, "OK"))",
    R"(VNITEMBUTTON(2, 155, 228, 40, 15, 0x50010001, "Cancel"))",
    R"(VNEXECDIALOG())",
    R"(VNGETUSERID() -> 57)",
    R"(VNGETTEXT(1001, 16383) -> "Ann")",
    R"(VNGETTEXT(1004, 16383) -> "I run a small board myself.\r\nChess by mail, anyone?")",
    R"(VNGETCHECK(1005) -> 0)",
    R"(VNGETCHECK(1009) -> 1)",
    R"(VNGETSELECTED(1010) -> 2)",
    R"(VNGETSELLIST(1011, 2) -> [1, 4])",
    R"(VNGETTEXT(1012, 120) -> "30 to 49")",
    R"(VNSYSTIME(..., 25) -> "14:05")",
    R"(VNSETUSERFIRST("Ann") -> "Ann")",
    R"(VNCORVEXEXECUTE("[set(user,57,\"BALANCE+10\")]") -> 0)",
};

// Compares whole lines unless the pattern holds "...". The text before the first "..." must then
// start the line and the text after it must end it, so the VNSYSTIME pattern accepts whatever
// stands as the first argument.
bool line_matches(const std::string& line, const std::string& pattern) {
  const std::size_t gap = pattern.find("...");
  if (gap == std::string::npos) return line == pattern;
  const std::string head = pattern.substr(0, gap), tail = pattern.substr(gap + 3);
  // The length test comes first: it keeps line.size() - tail.size() from wrapping below zero, and
  // keeps head and tail from sharing characters. For VNSYSTIME the head has 10 characters and the
  // tail 16, so a line under 26 cannot match.
  return line.size() >= head.size() + tail.size() && line.compare(0, head.size(), head) == 0 &&
         line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}

// Splits at each newline and leaves the newline out. Text after the last newline is dropped:
// "a\nb\nc" gives "a" and "b".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// Looks for the wanted lines as a subsequence: other calls may stand between them, but the order
// must hold. An ASSERT in here returns only from this function, so callers use it as their last
// step.
void expect_trace(const std::string& trace) {
  const std::vector<std::string> lines = lines_of(trace);
  // Each line has to look like a host call. With the trace on standard error, this also catches a
  // warning or message mixed in with it.
  for (const std::string& line : lines)
    EXPECT_TRUE(line.rfind("VN", 0) == 0 && line.find('(') != std::string::npos) << "not a host call: " << line;
  // Kept across the loop and never set back, which is what makes the order count.
  std::size_t at = 0;
  for (const char* wanted : kRegistrationTrace) {
    while (at < lines.size() && !line_matches(lines[at], wanted)) ++at;
    // A wanted line that is not found uses up the rest of the trace, so the test stops at the
    // first one instead of reporting all that follow.
    ASSERT_LT(at, lines.size()) << "missing, or out of order: " << wanted;
    // Steps past the match, so one trace line cannot stand for two wanted ones.
    ++at;
  }
}

TEST_F(Registration, TraceToStandardErrorShowsEveryHostCall) {
  // Spelled out rather than calling run(), which has no place for --trace; "-" sends the trace to
  // standard error.
  const Outcome ran = run_slot({"--answers", drive_c + "/answers.json", "--now", kNow, "--trace", "-"}, kRegistration);
  ASSERT_EQ(ran.exit_code, 0) << ran.err;
  EXPECT_EQ(ran.out, "");
  expect_trace(ran.err);
}

TEST_F(Registration, TraceToAFileLeavesStandardErrorQuiet) {
  const std::string trace = work.native("trace.txt");
  const Outcome ran =
      run_slot({"--answers", drive_c + "/answers.json", "--now", kNow, "--trace", trace}, kRegistration);
  ASSERT_EQ(ran.exit_code, 0) << ran.err;
  // Empty standard error shows that the trace went to the file alone, not to both places.
  EXPECT_EQ(ran.err, "");
  expect_trace(read_bytes(trace));
}

class Survey : public VentarwRun {
 protected:
  void SetUp() override { use_example("survey"); }
  std::string result(const std::string& name) const { return read_bytes(drive_c + "/RESULTS/" + name); }
  // Asks the file system instead of reading, so that a missing file and an empty one are told
  // apart.
  bool has_result(const std::string& name) const { return std::filesystem::exists(drive_c + "/RESULTS/" + name); }
};

TEST_F(Survey, TwoChainedPagesWriteNumberedFilesAndTheCounterAdvancesAcrossRuns) {
  const std::string answers = drive_c + "/answers.json";
  const Outcome first = run_slot({"--answers", answers}, kSurvey);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  // The files are named by user ID and a running number. Page 1 takes 1 and page 2 takes 2 within
  // the same run.
  EXPECT_EQ(result("57.1"), expected("survey", "RESULTS/57.1"));
  EXPECT_EQ(result("57.2"), expected("survey", "RESULTS/57.2"));
  EXPECT_EQ(result("recnum.dat"), expected("survey", "RESULTS/recnum.dat"));
  EXPECT_EQ(user(57)["HANDLE"], "AnnL");  // SV,HANDLE,EB,2 on page 2

  const Outcome second = run_slot({"--answers", answers}, kSurvey);
  ASSERT_EQ(second.exit_code, 0) << second.err;
  // The same answers give the same bytes under new names, so the first run's expected files serve
  // again for numbers 3 and 4.
  EXPECT_EQ(result("57.3"), expected("survey", "RESULTS/57.1"));
  EXPECT_EQ(result("57.4"), expected("survey", "RESULTS/57.2"));
  // The counter holds the next number to use, not the last one used: four files written, so 5, and
  // no 57.5 yet.
  EXPECT_EQ(result("recnum.dat"), "5");
  EXPECT_FALSE(has_result("57.5"));
}

TEST_F(Survey, APageBeyondTheAnswersClosesWithOkAsBuilt) {
  // A single object answers one dialog only, so the chained page 2 finds no answers of its own.
  work.write("page1.json", R"({"controls": {"3": true, "4": "In a magazine."}})");
  const Outcome ran = run_slot({"--answers", work.native("page1.json")}, kSurvey);
  ASSERT_EQ(ran.exit_code, 0) << ran.err;
  EXPECT_EQ(result("57.1"), "57,page1,magazine,-\r\nComment: In a magazine.\r\n");
  // Page 2 as built: nothing selected, the handle from the record.
  EXPECT_EQ(result("57.2"), "57,page2,,\r\nHandle: annlee\r\n");
  EXPECT_EQ(result("recnum.dat"), "3");
}

TEST_F(Survey, CancellingPageOneWritesNothingAndChainsNowhere) {
  // The second entry would change HANDLE to "AnnL" if page 2 were shown after all, so the
  // unchanged handle below shows that the chain stopped.
  work.write("cancel.json", R"([{"close": "Cancel"}, {"controls": {"2": "AnnL"}}])");
  const Outcome ran = run_slot({"--answers", work.native("cancel.json")}, kSurvey);
  ASSERT_EQ(ran.exit_code, 0) << ran.err;
  EXPECT_FALSE(has_result("recnum.dat"));
  EXPECT_FALSE(has_result("57.1"));
  EXPECT_EQ(user(57)["HANDLE"], "annlee");
}

TEST_F(Survey, AResultsFolderThatIsMissingShowsTheMessageBoxOnStandardError) {
  // Done after SetUp has laid out the example, so the folder is the only thing missing.
  std::filesystem::remove_all(drive_c + "/RESULTS");
  const Outcome ran = run_slot({"--answers", drive_c + "/answers.json"}, kSurvey);
  EXPECT_EQ(ran.exit_code, 4) << "OK was given, and nothing was written";
  EXPECT_EQ(ran.out, "");
  // Page 1 cannot open its numbered file, so its CN line never runs: one message, no page 2.
  EXPECT_EQ(without_check_lines(ran.err),
            "ventarw: message box \"Can't Open File\": C:\\RESULTS\\57.1\n"
            "ventarw: the answers file C:\\RESULTS\\57.1 cannot be opened for writing: " +
                drive_c +
                "/RESULTS/57.1: no such file or directory\n"
                "ventarw: the dialog for the argument line \"C:\\PAGE1.DLG,C:\\PAGE1.RES\" was closed with OK, and "
                "nothing was written: no text reached an answers file and no user record changed\n"
                "ventarw: warning: " +
                drive_c + "/answers.json holds answers for 2 dialogs, 1 shown\n");
  // Page 2 is where HANDLE gets stored, so the old value confirms that it was not reached.
  EXPECT_EQ(user(57)["HANDLE"], "annlee");
}

TEST_F(Survey, AChainedModuleThatIsNowhereIsAHostError) {
  work.write("C/ONE.DLG", "DS,1,10,10,100,60,One\r\nBS,10,30,OK,OK\r\n");
  // The header names NONE, so no answers file is involved, and the CN line is the only step that
  // can fail.
  work.write("C/ONE.RES", "ONE,NONE,\r\nCN,NOSUCH.DLL,\"C:\\TWO.DLG,C:\\TWO.RES\"\r\n");
  const Outcome ran = run_slot({}, "C:\\ONE.DLG,C:\\ONE.RES");
  EXPECT_EQ(ran.exit_code, 1);
  EXPECT_EQ(line_count(without_check_lines(ran.err)), 1) << ran.err;
  // The text is matched only up to the bracket, because the folder that follows depends on where
  // the program was built.
  EXPECT_NE(ran.err.find("ventarw: error: VNSLOTPLUGIN asked for a module that cannot be started: "
                         "module NOSUCH.DLL not found beside the program ("),
            std::string::npos)
      << ran.err;
}

}  // namespace
