// `ventarw check` as an author runs it: the examples check clean, a script
// with a planted trap gets its compiler-style line and exit status 1, and
// --json gives the same findings for tools.
#include "tests/integration/ventarw_fixture.h"

#include <filesystem>

namespace {

// Runs the check command on small script pairs placed on a temporary drive C and compares its exit
// code, standard output and standard error with what is expected. A test first writes or copies
// scripts under "C", then starts the program through check(), or through ventarw() directly when
// the shape of the command line is itself under test. Findings are expected on standard output, as
// text lines or as a JSON array, and complaints about the command line on standard error. The exit
// codes expected are 0 with no findings or only warnings, 1 once there is an error, and 2 for a
// refused command line.
class Check : public VentarwRun {
 protected:
  Outcome check(const std::string& dialog, const std::string& result, std::vector<std::string> more = {}) const {
    std::vector<std::string> args{"check",
                                  "--drive",
                                  "C=" + drive_c,
                                  "--module-dir",
                                  std::filesystem::path(VENTARW_PROGRAM).parent_path().string(),
                                  dialog,
                                  result};
    // Extra options go after the two script names, so --json is also tested as a trailing option.
    args.insert(args.end(), more.begin(), more.end());
    return ventarw(args);
  }
};

TEST_F(Check, ExamplesCheckClean) {
  struct Pair {
    const char* example;
    const char* dialog;
    const char* result;
  };
  const Pair pairs[] = {{"registration", "C:\\REGISTER.DLG", "C:\\REGISTER.RES"},
                        {"survey", "C:\\PAGE1.DLG", "C:\\PAGE1.RES"},
                        {"survey", "C:\\PAGE2.DLG", "C:\\PAGE2.RES"}};
  for (const Pair& p : pairs) {
    work.copy_in(std::string(VENTARW_EXAMPLES) + "/" + p.example, "C");
    const Outcome checked = check(p.dialog, p.result);
    EXPECT_EQ(checked.exit_code, 0) << p.dialog << "\n" << checked.out << checked.err;
    EXPECT_EQ(checked.out, "") << p.dialog;
    // Empties the drive so that the next pair is checked without scripts left over from another
    // example.
    std::filesystem::remove_all(drive_c);
  }
}

TEST_F(Check, PlantedTrapsAreReportedOnTheirLines) {
  work.write("C/D.DLG", "DS,1,10,10,200,100,T\r\nBS,10,80,ok,OK\r\nEB,1,1,1,50,20,1,UD,first\r\n");
  work.write("C/D.RES", "R,T,C:\\OUT.TXT\r\nEB,2\r\nSV,USERBALANCE,LT,5\r\n");
  const Outcome checked = check("C:\\D.DLG", "C:\\D.RES");
  EXPECT_EQ(checked.exit_code, 1);
  // These are fragments looked for in any order. The one about the missing OK button has no line
  // number because it concerns the whole script.
  for (const char* line :
       {"C/D.DLG:2: error: button kind \"ok\" creates nothing: write OK or CANCEL in capitals [button-kind]",
        "C/D.DLG:3: error: user variable \"first\" is not known: names are case-sensitive; write \"FIRST\"",
        "C/D.DLG: error: the dialog has no OK button",
        "C/D.RES:2: error: EB reads item 2, which the dialog script does not make [missing-item]",
        "(SV takes BALANCE where UI takes USERBALANCE) [unknown-variable]"})
    EXPECT_NE(checked.out.find(line), std::string::npos) << line << "\nin:\n" << checked.out;

  const Outcome json = check("C:\\D.DLG", "C:\\D.RES", {"--json"});
  EXPECT_EQ(json.exit_code, 1);
  // With these arguments parse gives a discarded value instead of throwing, so broken output fails
  // the next assertion and is printed.
  const nlohmann::json findings = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_TRUE(findings.is_array()) << json.out;
  // Text output has one line per finding, so a finding missing from either form shows up as a
  // difference in count.
  EXPECT_EQ(findings.size(), static_cast<std::size_t>(line_count(checked.out)));
  EXPECT_EQ(findings[0]["code"], "button-kind");
  // "file" holds the DOS name given on the command line, "path" the name that the text lines begin
  // with.
  EXPECT_EQ(findings[0]["file"], "C:\\D.DLG");
  EXPECT_EQ(findings[0]["path"], "C/D.DLG");
  EXPECT_EQ(findings[0]["line"], 2);
  EXPECT_EQ(findings[0]["severity"], "error");
}

// The argument line run takes is checked as the module reads it; a wrong
// form is a wrong command line whose error shows the other form.
TEST_F(Check, TakesRunsArgumentLineAndNamesTheOtherForm) {
  work.write("C/D.DLG", "DS,1,10,10,200,100,T\r\nXB,1\r\nBS,10,80,OK,OK\r\n");
  work.write("C/D.RES", "R,T,C:\\OUT.TXT\r\n");
  const Outcome two = check("C:\\D.DLG", "C:\\D.RES");
  const Outcome one = ventarw({"check", "--drive", "C=" + drive_c, "C:\\D.DLG,C:\\D.RES"});
  EXPECT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(one.out, two.out);
  EXPECT_NE(one.out.find("C/D.DLG:2: warning: unknown command code"), std::string::npos) << one.out;

  // Findings on the argument line itself have no file.
  const Outcome cut =
      ventarw({"check", "--drive", "C=" + drive_c, "--json", "C:\\D.DLG,C:\\D.RES," + std::string(80, 'x')});
  const nlohmann::json findings = nlohmann::json::parse(cut.out, nullptr, false);
  ASSERT_TRUE(findings.is_array() && !findings.empty()) << cut.out << cut.err;
  EXPECT_EQ(findings[0]["code"], "argline-long");
  EXPECT_TRUE(findings[0]["file"].is_null());
  EXPECT_TRUE(findings[0]["path"].is_null());

  struct Wrong {
    std::vector<std::string> scripts;
    const char* says;
  };
  const Wrong wrong[] = {
      {{"C:\\D.DLG,C:\\D.RES", "C:\\D.RES"}, "or the two scripts as two names ('DIALOG' 'RESULT')"},
      {{"C:\\D.DLG", "C:\\D.RES", "C:\\E.RES"},
       "or one argument line ('DIALOG,RESULT'), not 3 names (see ventarw check --help)"},
  };
  for (const Wrong& w : wrong) {
    std::vector<std::string> args{"check", "--drive", "C=" + drive_c};
    args.insert(args.end(), w.scripts.begin(), w.scripts.end());
    const Outcome refused = ventarw(args);
    EXPECT_EQ(refused.exit_code, 2) << w.scripts[0];
    EXPECT_NE(refused.err.find(w.says), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "");
  }
}

// The survey's first page chains to the second: check follows the CN line
// and reports the second page's scripts too, each under its own names.
TEST_F(Check, FollowsTheChainIntoTheNextPage) {
  work.copy_in(std::string(VENTARW_EXAMPLES) + "/survey", "C");
  // Only page one is named on the command line, so a finding in this file proves that the chain
  // was followed. The added line is the script's 13th; a change in the example's length moves the
  // number expected below.
  work.write("C/PAGE2.RES", read_bytes(drive_c + "/PAGE2.RES") + "EB,9\r\n");
  const Outcome checked = check("C:\\PAGE1.DLG", "C:\\PAGE1.RES");
  EXPECT_EQ(checked.exit_code, 1);
  EXPECT_EQ(
      checked.out,
      "C/PAGE2.RES:13: error: EB reads item 9, which the dialog script does not make [missing-item] (C:\\PAGE2.RES)\n");

  // Without quotes the comma after PAGE2.DLG ends the argument line, so PAGE2.RES is no longer
  // part of it.
  work.write("C/PAGE1.RES", "PAGE1,TU,C:\\RESULTS\r\nCN,BRENVIK.DLL,C:\\PAGE2.DLG,C:\\PAGE2.RES\r\n");
  const Outcome unquoted = check("C:\\PAGE1.DLG", "C:\\PAGE1.RES");
  EXPECT_NE(unquoted.out.find("C/PAGE1.RES:2: error: the argument line \"C:\\PAGE2.DLG\" ends at the comma"),
            std::string::npos)
      << unquoted.out;
}

// A script alone, as a sysop checks page 2 while writing it: told by its
// lines, or by --as where they do not tell; one that is not there says
// where it was looked for, or which --drive is missing.
TEST_F(Check, OneScriptAloneIsCheckedAsWhatItIs) {
  work.write("C/P2.DLG", "DS,1,10,10,200,100,T\r\nBS,10,80,CANCEL,Cancel\r\n");
  work.write("C/P2.RES", "P2,T,C:\\OUT.TXT\r\nEB,9\r\nSV,CTIY,EB,9\r\n");
  work.write("C/P2.TXT", "P2,NONE,\r\nSV,CITY,LT,x\r\n");
  const std::string module_dir = std::filesystem::path(VENTARW_PROGRAM).parent_path().string();
  const auto alone = [&](std::vector<std::string> more) {
    std::vector<std::string> args{"check", "--drive", "C=" + drive_c, "--module-dir", module_dir};
    args.insert(args.end(), more.begin(), more.end());
    return ventarw(args);
  };
  const Outcome dialog = alone({"C:\\P2.DLG"});
  EXPECT_EQ(dialog.exit_code, 1);
  EXPECT_EQ(dialog.out,
            "C/P2.DLG: error: the dialog has no OK button: the caller cannot send the answers [no-ok] (C:\\P2.DLG)\n");
  EXPECT_EQ(dialog.err, "ventarw: C:\\P2.DLG checked alone as a dialog script\n");

  const Outcome result = alone({"C:\\P2.RES"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out,
            "C/P2.RES:3: error: SV cannot store into \"CTIY\": nothing is stored (did you mean \"CITY\"?) "
            "[unknown-variable] (C:\\P2.RES)\n");
  EXPECT_EQ(result.err,
            "ventarw: C:\\P2.RES checked alone as a result script (its items are not held against a dialog)\n");

  const Outcome untold = alone({"C:\\P2.TXT"});
  EXPECT_EQ(untold.exit_code, 2);
  EXPECT_NE(untold.err.find("add --as dialog or --as result"), std::string::npos) << untold.err;
  const Outcome told = alone({"--as", "result", "C:\\P2.TXT"});
  EXPECT_NE(told.err.find("checked alone as a result script"), std::string::npos) << told.err;

  const Outcome missing = alone({"C:\\NONE.DLG", "C:\\P2.RES"});
  EXPECT_NE(missing.out.find("C/NONE.DLG: error: the dialog script cannot be opened (" + drive_c +
                             "/NONE.DLG: no such file or directory): no dialog is shown [no-script]"),
            std::string::npos)
      << missing.out;
  const Outcome unmapped = alone({"D:\\P2.DLG"});
  EXPECT_EQ(unmapped.out,
            "D:\\P2.DLG: error: the dialog script cannot be opened (its drive D: is not mapped: give --drive D=DIR): "
            "no dialog is shown [no-script]\n");
}

TEST_F(Check, WarningsAloneExitZero) {
  work.write("C/D.DLG", "DS,1,10,10,200,100,T\r\nXB,1\r\nBS,10,80,OK,OK\r\n");
  work.write("C/D.RES", "R,T,C:\\OUT.TXT\r\n");
  const Outcome checked = check("C:\\D.DLG", "C:\\D.RES");
  EXPECT_EQ(checked.exit_code, 0);
  // Comparing the whole output, not a fragment, also shows that there is no second finding.
  EXPECT_EQ(checked.out,
            "C/D.DLG:2: warning: unknown command code \"XB\": the line is skipped (did you mean \"EB\"?) "
            "[unknown-code] (C:\\D.DLG)\n");
}

// Findings quote script text: on a terminal its control characters show
// escaped, in --json the library escapes them; a byte of the code page
// stays as it is on the terminal and keeps the JSON valid.
TEST_F(Check, ScriptTextInFindingsCannotDriveTheTerminal) {
  work.write("C/D.DLG", "DS,1,10,10,200,100,T\r\nXB\x1b[2J,1\r\nX\xe9,1\r\nBS,10,80,OK,OK\r\n");
  work.write("C/D.RES", "R,T,C:\\OUT.TXT\r\n");
  const Outcome checked = check("C:\\D.DLG", "C:\\D.RES");
  EXPECT_EQ(checked.exit_code, 0) << checked.err;
  // The escape character, 27 or octal 33, comes out as the four visible characters \033, while E9
  // passes through unchanged.
  EXPECT_EQ(checked.out,
            "C/D.DLG:2: warning: unknown command code \"XB\\033[2J\": the line is skipped [unknown-code] (C:\\D.DLG)\n"
            "C/D.DLG:3: warning: unknown command code \"X\xe9\": the line is skipped [unknown-code] (C:\\D.DLG)\n");

  const Outcome json = check("C:\\D.DLG", "C:\\D.RES", {"--json"});
  EXPECT_EQ(json.exit_code, 0) << json.err;
  const nlohmann::json findings = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_TRUE(findings.is_array()) << json.out << json.err;
  ASSERT_EQ(findings.size(), 2u);
  // Parsing has already undone the JSON escape, so the message is compared with the raw control
  // character.
  EXPECT_EQ(findings[0]["message"], "unknown command code \"XB\x1b[2J\": the line is skipped");
  // E9 alone is not valid UTF-8, so it arrives as the three bytes of the replacement character.
  EXPECT_EQ(findings[1]["message"], "unknown command code \"X\xef\xbf\xbd\": the line is skipped");  // U+FFFD
}

}  // namespace
