// `ventarw help`: the program's help, each command's --help, the script
// language reference as built into the program, the topics named when one
// is unknown; and the man page made from the same reference.
#include "tests/integration/ventarw_fixture.h"
#include "tests/support/markdown_page.h"

namespace {

using Help = VentarwRun;

// The two spellings are compared with each other, so the help text can change without a change
// here. Asking for help must also leave no trace on disk.
TEST_F(Help, WithoutATopicIsTheProgramsHelp) {
  const Outcome help = ventarw({"help"});
  const Outcome flag = ventarw({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out, flag.out);
  EXPECT_NE(help.out.find("help "), std::string::npos) << "help is not among the commands:\n" << help.out;
  EXPECT_FALSE(std::filesystem::exists(db)) << "help created a database";
}

struct TopicCase {
  const char* id;
  // Used in two ways: as the topic after `help`, and as the command in front of --help.
  std::vector<std::string> words;
};

class HelpTopic : public VentarwRun, public ::testing::WithParamInterface<TopicCase> {};

TEST_P(HelpTopic, IsWhatTheCommandsHelpOptionPrints) {
  // flag starts as a copy of the words and gets --help only after they have been copied into help.
  // In the other order the topic itself would contain --help.
  std::vector<std::string> help{"help"}, flag = GetParam().words;
  help.insert(help.end(), flag.begin(), flag.end());
  flag.push_back("--help");
  const Outcome shown = ventarw(help);
  const Outcome expected = ventarw(flag);
  EXPECT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_EQ(shown.out, expected.out);
  // Equal output alone would also hold if both calls printed nothing or the general help. For
  // {"users", "import"} this looks for "Usage: ventarw users", the first word being enough.
  EXPECT_NE(shown.out.find("Usage: ventarw " + GetParam().words.front()), std::string::npos) << shown.out;
}

INSTANTIATE_TEST_SUITE_P(Commands, HelpTopic,
                         ::testing::Values(TopicCase{"Run", {"run"}}, TopicCase{"Check", {"check"}},
                                           TopicCase{"Serve", {"serve"}}, TopicCase{"Preview", {"preview"}},
                                           TopicCase{"Users", {"users"}}, TopicCase{"UsersImport", {"users", "import"}},
                                           TopicCase{"SettingsShow", {"settings", "show"}},
                                           TopicCase{"DbCopy", {"db", "copy"}}, TopicCase{"Help", {"help"}}),
                         case_id<TopicCase>);

// Compares the built-in text with the source document, so a program built from an older text or
// one that reformats it fails.
TEST_F(Help, ScriptsIsTheReferenceAsWritten) {
  const Outcome shown = ventarw({"help", "scripts"});
  EXPECT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_EQ(shown.out, read_text_file(SCRIPTS_DOC));
}

struct UnknownCase {
  const char* id;
  std::vector<std::string> words;
  // The topic as the message shows it: the words joined by one blank, with control characters
  // escaped.
  const char* named;
};

class HelpUnknown : public VentarwRun, public ::testing::WithParamInterface<UnknownCase> {};

// An unknown topic counts as a wrong command line, hence exit code 2 and an empty standard output.
TEST_P(HelpUnknown, ExitsTwoAndListsTheTopics) {
  std::vector<std::string> args{"help"};
  args.insert(args.end(), GetParam().words.begin(), GetParam().words.end());
  const Outcome shown = ventarw(args);
  EXPECT_EQ(shown.exit_code, 2);
  EXPECT_EQ(shown.out, "");
  EXPECT_EQ(line_count(shown.err), 1) << shown.err;
  EXPECT_NE(shown.err.find(std::string("no help on \"") + GetParam().named + "\""), std::string::npos) << shown.err;
  // A sample of the list: single commands, commands within a group, and the scripts topic, which
  // is no command. They must all stand on the one error line.
  for (const char* topic : {"run", "users import", "settings show", "help", "scripts"})
    EXPECT_NE(shown.err.find(topic), std::string::npos) << topic << " is not listed: " << shown.err;
}

INSTANTIATE_TEST_SUITE_P(Topics, HelpUnknown,
                         ::testing::Values(UnknownCase{"Word", {"rnu"}, "rnu"},
                                           UnknownCase{"SecondWord", {"users", "frob"}, "users frob"},
                                           UnknownCase{"ScriptsWithMore", {"scripts", "run"}, "scripts run"},
                                           // A topic is shown escaped: nothing of it drives the terminal.
                                           UnknownCase{"ControlCharacter", {"r\033[2Jun"}, "r\\033[2Jun"}),
                         case_id<UnknownCase>);

// The man page holds the reference's text: each of its sections and
// subsections, and groff reads it without a warning.
TEST(ManPage, HoldsEverySectionOfTheReference) {
  const Lines man = lines_of_text(read_text_file(VENTARW_SCRIPTS_MAN_PAGE));
  ASSERT_FALSE(man.empty()) << "no man page at " << VENTARW_SCRIPTS_MAN_PAGE;
  // The title line comes second on the page. The page writes a minus as \-, which is doubled in
  // the C++ literal.
  EXPECT_EQ(man[1].rfind(".TH VENTARW\\-SCRIPTS 7 ", 0), 0u) << man[1];
  // Two asterisks are Markdown's bold, which the conversion should have turned into font changes.
  for (const std::string& line : man) EXPECT_EQ(line.find("**"), std::string::npos) << "markup left: " << line;
  for (const std::string& line : lines_of_text(read_text_file(SCRIPTS_DOC))) {
    std::string wanted;
    // "### " does not start with "## ", as its third character differs, so the two tests cannot
    // take each other's headings.
    if (line.rfind("## ", 0) == 0) {
      wanted = ".SH ";
      // Section titles are in upper case on the page, subsection titles are not. The cast is
      // needed because toupper is undefined for a negative char.
      for (char c : line.substr(3)) wanted += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else if (line.rfind("### ", 0) == 0) {
      wanted = ".SS " + line.substr(4);
    } else {
      continue;
    }
    std::string escaped;  // as the page writes a minus and code
    // A heading "## A-B" is looked for as ".SH A\-B".
    for (char c : wanted) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    bool found = false;
    for (const std::string& m : man) {
      std::string plain;  // without the bold of inline code
      for (std::size_t i = 0; i < m.size(); ++i) {
        // Both font changes become a backtick, which is what the Markdown heading has there:
        // "\fBDS\fR lines" turns into "`DS` lines". Each is three characters long, so i moves by 2
        // here and by 1 in the loop.
        if (m.compare(i, 3, "\\fB") == 0 || m.compare(i, 3, "\\fR") == 0) {
          i += 2;
          plain += '`';
        } else {
          plain += m[i];
        }
      }
      found = found || plain == escaped;
    }
    EXPECT_TRUE(found) << "the man page lacks the heading " << line;
  }
}

// -ww turns on all warnings and -z formats the page without printing it. Warnings do not change
// groff's exit code, so the empty standard error is the check that finds them.
TEST(ManPage, GroffReadsItWithoutAWarning) {
  if (!std::filesystem::exists("/usr/bin/groff")) GTEST_SKIP() << "groff is not installed (scripts/deps installs it)";
  const Outcome rendered =
      run_program("/usr/bin/groff", {"-man", "-Tutf8", "-ww", "-z", VENTARW_SCRIPTS_MAN_PAGE}, ".");
  EXPECT_EQ(rendered.exit_code, 0);
  EXPECT_EQ(rendered.err, "");
}

}  // namespace
