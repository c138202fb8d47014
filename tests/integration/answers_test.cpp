// The answer sets the host keeps, through `ventarw run --answers` and
// `ventarw answers`: the survey example answered by 50 callers, each with
// answers of their own, comes back from list, show, summary and export as
// it was given (the export byte for byte); hostile texts export as plain
// text to Python's csv module and to LibreOffice; Cancel keeps no set; and
// delete takes one caller's sets and leaves the answers files. Each case
// runs on both engines.
#include "tests/integration/engine_fixture.h"

#include <cstdlib>
#include <map>
#include <sstream>

namespace {

constexpr const char* kSurvey = "C:\\PAGE1.DLG,C:\\PAGE1.RES";
constexpr const char* kFound[] = {"A friend", "A BBS list", "A magazine"};
constexpr const char* kAreas[] = {"Documents", "Games", "Graphics", "Music", "Source code", "Utilities"};
constexpr const char* kRatings[] = {"5 - excellent", "4 - good", "3 - fair", "2 - poor", "1 - bad"};
constexpr unsigned kCallers = 50;

// What caller n answered: a radio button, a text (none from every seventh),
// the check box, some file areas, a handle and a rating.
struct Caller {
  unsigned n;
  std::uint32_t id() const { return 100 + n; }
  unsigned found() const { return n % 3; }
  std::string comment() const {
    return n % 7 == 0 ? "" : "Caller " + std::to_string(n) + (n % 2 ? ", says \"hi\"" : " was here");
  }
  bool recommends() const { return n % 2 == 0; }
  std::vector<std::string> areas() const {
    std::vector<std::string> chosen;
    for (unsigned k = 0; k < std::size(kAreas); ++k)
      if (((n * 7) >> k) & 1) chosen.push_back(kAreas[k]);
    return chosen;
  }
  std::string handle() const { return "H" + std::to_string(n); }
  std::string rating() const { return kRatings[n % 5]; }
  std::string when() const { return "2027-01-05T10:" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ":00"; }
  std::int64_t application() const { return 2 * n + 1; }  // two sets per application

  nlohmann::json answers() const {
    nlohmann::json page1 = {{"close", "OK"},
                            {"controls", {{std::to_string(found() + 1), true}, {"4", comment()}, {"5", recommends()}}}};
    nlohmann::json page2 = {{"close", "OK"}, {"controls", {{"1", areas()}, {"2", handle()}, {"3", rating()}}}};
    return nlohmann::json::array({page1, page2});
  }
};

// A field as RFC 4180 writes it; the known answers hold no formula starts.
std::string csv(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
}

// Where a program is on PATH; empty when it is not.
std::string on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (!folder.empty() && std::filesystem::exists(folder + "/" + name)) return folder + "/" + name;
  return "";
}

class Answers : public EngineTest<> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    work.copy_in(std::string(VENTARW_EXAMPLES) + "/survey", "C");
    std::filesystem::remove_all(drive_c + "/RESULTS");
    std::filesystem::create_directory(drive_c + "/RESULTS");
    nlohmann::json users = nlohmann::json::array();
    for (unsigned n = 0; n < kCallers; ++n)
      users.push_back({{"ID", Caller{n}.id()}, {"FIRST", "Caller"}, {"HANDLE", "h"}});
    ASSERT_EQ(with_db({"users", "import"}, {work.write("users.json", users.dump())}).exit_code, 0);
  }

  Outcome answer(std::uint32_t user, const nlohmann::json& answers, const std::string& when) const {
    const std::string file = work.write("answers-" + std::to_string(user) + ".json", answers.dump());
    return run_slot({"--user", std::to_string(user), "--answers", file, "--now", when}, kSurvey);
  }
  void answer_all() const {
    for (unsigned n = 0; n < kCallers; ++n) {
      const Caller c{n};
      const Outcome run = answer(c.id(), c.answers(), c.when());
      ASSERT_EQ(run.exit_code, 0) << n << ": " << run.err;
    }
  }
  Outcome answers(std::vector<std::string> words, std::vector<std::string> args = {}) const {
    words.insert(words.begin(), "answers");
    return with_db(words, args);
  }
};

INSTANTIATE_TEST_SUITE_P(Engines, Answers, kEngines, engine_id);

TEST_P(Answers, FiftyCallersComeBackFromListShowSummaryAndExportAsTheyAnswered) {
  answer_all();

  const Outcome list = answers({"list"});
  ASSERT_EQ(list.exit_code, 0) << list.err;
  std::stringstream lines(list.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "#   answered             user  line  pages  questionnaire");
  for (unsigned n = 0; n < kCallers; ++n) {
    const Caller c{n};
    ASSERT_TRUE(std::getline(lines, line));
    std::stringstream words(line);
    std::string number, when, user, on, pages, questionnaire;
    words >> number >> when >> user >> on >> pages >> questionnaire;
    EXPECT_EQ(number, std::to_string(c.application()));
    EXPECT_EQ(when, c.when());
    EXPECT_EQ(user, std::to_string(c.id()));
    EXPECT_EQ(on, "run");
    EXPECT_EQ(pages, "2");
    EXPECT_EQ(questionnaire, kSurvey);
  }
  EXPECT_FALSE(std::getline(lines, line)) << line;

  // Caller 1: "A BBS list", a text with a comma and quotes, not recommended.
  const Outcome show = answers({"show"}, {"3"});
  ASSERT_EQ(show.exit_code, 0) << show.err;
  EXPECT_EQ(
      show.out,
      "application 3: user 101, on run, 2 pages\n"
      "page 1: C:\\PAGE1.DLG,C:\\PAGE1.RES, answered 2027-01-05T10:01:00\n"
      "  item 1 (radio button) \"How did you find this board? Pick one and tell us more.\": \"A friend\" not checked\n"
      "  item 2 (radio button) \"How did you find this board? Pick one and tell us more.\": \"A BBS list\" checked\n"
      "  item 3 (radio button) \"How did you find this board? Pick one and tell us more.\": \"A magazine\" not "
      "checked\n"
      "  item 4 (edit box) \"Anything else?\": \"Caller 1, says \"hi\"\"\n"
      "  item 5 (check box) \"I would recommend this board\": not checked\n"
      "  answers files: C:\\RESULTS\\101.3 (numbered)\n"
      "page 2: C:\\PAGE2.DLG,C:\\PAGE2.RES, answered 2027-01-05T10:01:00\n"
      "  item 1 (list box) \"Which file areas do you use?\": \"Documents\" (entry 1), \"Games\" (entry 2), "
      "\"Graphics\" (entry 3)\n"
      "  item 2 (edit box) \"Your handle:\": \"H1\"\n"
      "  item 3 (drop-down list) \"Rate us (1-5):\": \"4 - good\" (entry 2)\n"
      "  answers files: C:\\RESULTS\\101.4 (numbered)\n");

  // The export: one row per caller, built from what each answered.
  std::string expected =
      "application,answered,user,line,questionnaire,How did you find this board? Pick one and tell us more.,"
      "Anything else?,I would recommend this board,Which file areas do you use?,Your handle:,Rate us (1-5):\r\n";
  for (unsigned n = 0; n < kCallers; ++n) {
    const Caller c{n};
    expected += std::to_string(c.application()) + "," + c.when() + "," + std::to_string(c.id()) + ",run," +
                csv(kSurvey) + "," + kFound[c.found()] + "," + csv(c.comment()) + "," +
                (c.recommends() ? "yes" : "no") + "," + joined(c.areas()) + "," + c.handle() + "," + c.rating() +
                "\r\n";
  }
  const Outcome exported = answers({"export"}, {"--format", "csv"});
  ASSERT_EQ(exported.exit_code, 0) << exported.err;
  EXPECT_EQ(exported.out, expected);
  const Outcome with_bom = answers({"export"}, {"--format", "csv", "--bom"});
  EXPECT_EQ(with_bom.out, "\xEF\xBB\xBF" + expected);

  const Outcome json = answers({"export"}, {"--format", "json"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  const nlohmann::json rows = nlohmann::json::parse(json.out);
  ASSERT_EQ(rows.size(), kCallers);
  for (unsigned n = 0; n < kCallers; ++n) {
    const Caller c{n};
    const nlohmann::json& row = rows[n];
    EXPECT_EQ(row["application"], c.application());
    EXPECT_EQ(row["user"], c.id());
    EXPECT_EQ(row["How did you find this board? Pick one and tell us more."], kFound[c.found()]);
    EXPECT_EQ(row["Anything else?"], c.comment());
    EXPECT_EQ(row["I would recommend this board"], c.recommends());
    EXPECT_EQ(row["Which file areas do you use?"], c.areas());
    EXPECT_EQ(row["Rate us (1-5):"], c.rating());
  }

  // The summary's counts against the answers: each entry's count and share,
  // each text given once.
  std::map<std::string, unsigned> counts;
  unsigned texts = 0;
  for (unsigned n = 0; n < kCallers; ++n) {
    const Caller c{n};
    ++counts[kFound[c.found()]];
    for (const std::string& area : c.areas()) ++counts[area];
    ++counts[c.rating()];
    texts += !c.comment().empty();
  }
  const Outcome summary = answers({"summary"});
  ASSERT_EQ(summary.exit_code, 0) << summary.err;
  EXPECT_NE(summary.out.find("C:\\PAGE1.DLG,C:\\PAGE1.RES: 50 applications\n"), std::string::npos);
  EXPECT_NE(summary.out.find("\"Anything else?\": " + std::to_string(texts) + " of 50 given\n"), std::string::npos)
      << summary.out;
  for (const auto& [entry, count] : counts) {
    char share[16];
    std::snprintf(share, sizeof share, "%.1f%%", 100.0 * count / kCallers);
    const std::size_t at = summary.out.find("     " + entry + " ");
    ASSERT_NE(at, std::string::npos) << entry << "\n" << summary.out;
    std::stringstream rest(
        summary.out.substr(at + 5 + entry.size(), summary.out.find('\n', at) - at - 5 - entry.size()));
    std::string counted, shared;
    rest >> counted >> shared;
    EXPECT_EQ(counted, std::to_string(count)) << entry;
    EXPECT_EQ(shared, share) << entry;
  }
  for (unsigned n = 1; n < kCallers; ++n) {
    if (Caller{n}.comment().empty()) continue;
    EXPECT_NE(summary.out.find("    \"" + Caller{n}.comment() + "\"\n"), std::string::npos) << n;
  }
  // Areas no caller chose count as "none": caller 0 chose none.
  EXPECT_NE(summary.out.find("     none"), std::string::npos);

  // The filters: one caller, a time window, a questionnaire by its second page.
  const Outcome one = answers({"list"}, {"--user", "107"});
  EXPECT_EQ(line_count(one.out), 2) << one.out;
  const Outcome window = answers({"list"}, {"--since", "2027-01-05T10:10:00", "--until", "2027-01-05T10:19:00"});
  EXPECT_EQ(line_count(window.out), 11) << window.out;
  const Outcome by_page = answers({"list"}, {"--questionnaire", "c:\\page2.dlg"});
  EXPECT_EQ(line_count(by_page.out), 51);
  const Outcome none = answers({"list"}, {"--until", "2027-01-04"});
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "ventarw: no applications kept that the filters take\n");
}

// Texts a spreadsheet would run as formulas, and texts that break naive CSV,
// typed into the comment box (a tab no box takes: the guard's own table
// has it): Python's csv module reads each cell back as
// the text typed, led by a single quote where it starts a formula, and
// LibreOffice (where it is installed) makes none of them a formula.
TEST_P(Answers, HostileTextsExportAsPlainText) {
  const std::vector<std::pair<std::string, std::string>> hostile = {
      // typed, as the cell reads
      {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
      {"@SUM(1+1)", "'@SUM(1+1)"},
      {"+1", "'+1"},
      {"-1", "'-1"},
      {"\rCR", "'\r\nCR"},  // a lone CR is a line break the box keeps as CR LF
      {"say \"hi\", then go", "say \"hi\", then go"},
      {"one\ntwo", "one\r\ntwo"},
      {"Zoë paid 5 € for \"Ærø\"", "Zoë paid 5 € for \"Ærø\""},
      {"a=1", "a=1"},
  };
  for (std::size_t n = 0; n < hostile.size(); ++n) {
    nlohmann::json answers = Caller{static_cast<unsigned>(n)}.answers();
    answers[0]["controls"]["4"] = hostile[n].first;
    const Outcome run = answer(Caller{static_cast<unsigned>(n)}.id(), answers, Caller{static_cast<unsigned>(n)}.when());
    ASSERT_EQ(run.exit_code, 0) << n << ": " << run.err;
  }
  const std::string file = work.native("export.csv");
  const Outcome exported = this->answers({"export"}, {"--format", "csv", "--output", file});
  ASSERT_EQ(exported.exit_code, 0) << exported.err;
  EXPECT_EQ(exported.err, "ventarw: " + std::to_string(hostile.size()) + " applications exported into " + file + "\n");

  const Outcome read = run_program(on_path("python3"), {CSV_CELLS_SCRIPT, "csv", file}, work.path());
  ASSERT_EQ(read.exit_code, 0) << read.err;
  const nlohmann::json rows = nlohmann::json::parse(read.out);
  ASSERT_EQ(rows.size(), hostile.size() + 1);
  EXPECT_EQ(rows[0][6], "Anything else?");
  for (std::size_t n = 0; n < hostile.size(); ++n) EXPECT_EQ(rows[n + 1][6], hostile[n].second) << n;

  const std::string soffice = on_path("soffice");
  if (soffice.empty())
    GTEST_SKIP() << "LibreOffice (libreoffice-calc-nogui) is not installed: the csv module's reading alone";
  const Outcome office = run_program(on_path("python3"), {CSV_CELLS_SCRIPT, "office", file, soffice}, work.path());
  ASSERT_EQ(office.exit_code, 0) << office.err;
  const nlohmann::json sheet = nlohmann::json::parse(office.out);
  EXPECT_EQ(sheet["formulas"], 0);
  for (std::size_t n = 0; n < hostile.size(); ++n) {
    const nlohmann::json& cell = sheet["rows"][n + 1][6];
    EXPECT_EQ(cell["type"], "string") << n << ": " << cell;
    if (hostile[n].second.find_first_of("\t\r\n") != std::string::npos) continue;
    EXPECT_EQ(cell["text"], hostile[n].second);
  }
}

// Cancel on the first page keeps nothing, however the run went on; delete
// takes one caller's sets, asks first, and leaves their answers files.
TEST_P(Answers, CancelKeepsNoSetAndDeleteForgetsOneCallerOnly) {
  const nlohmann::json cancel = nlohmann::json::array({{{"close", "Cancel"}}});
  ASSERT_EQ(answer(100, cancel, Caller{0}.when()).exit_code, 0);
  EXPECT_EQ(answers({"list"}).out, "");
  EXPECT_EQ(answers({"show"}, {"1"}).exit_code, 1);

  ASSERT_EQ(answer(101, Caller{1}.answers(), Caller{1}.when()).exit_code, 0);
  ASSERT_EQ(answer(102, Caller{2}.answers(), Caller{2}.when()).exit_code, 0);
  ASSERT_EQ(answer(101, Caller{3}.answers(), Caller{3}.when()).exit_code, 0);

  const Outcome unconfirmed = answers({"delete"}, {"--user", "101"});
  EXPECT_EQ(unconfirmed.exit_code, 2);
  EXPECT_NE(unconfirmed.err.find("wants --yes"), std::string::npos) << unconfirmed.err;
  const Outcome deleted = answers({"delete"}, {"--user", "101", "--yes"});
  ASSERT_EQ(deleted.exit_code, 0) << deleted.err;
  EXPECT_EQ(deleted.err, "ventarw: 4 answer sets of user 101 deleted from " + shown_name(db) +
                             "; the answers files are not touched\n");
  const Outcome left = answers({"list"});
  EXPECT_EQ(line_count(left.out), 2) << left.out;
  EXPECT_NE(left.out.find(" 102 "), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(drive_c + "/RESULTS/101.1"));
  EXPECT_TRUE(std::filesystem::exists(drive_c + "/RESULTS/101.6"));
  const Outcome help = ventarw({"help", "answers", "delete"});
  EXPECT_NE(help.out.find("answers files the result scripts wrote are the sysop's"), std::string::npos) << help.out;
}

// ONCEPERCALLER names the survey's first page: a caller who has an
// application kept is refused before the module runs (nothing written, no
// set), others are not, and a questionnaire the setting does not name runs
// as often as it is asked.
TEST_P(Answers, OncePerCallerRefusesASecondApplication) {
  ASSERT_EQ(
      with_db({"settings", "import"}, {work.write("once.json", R"({"ONCEPERCALLER": "C:\\OTHER.DLG; c:\\page1.dlg"})")})
          .exit_code,
      0);
  ASSERT_EQ(answer(101, Caller{1}.answers(), Caller{1}.when()).exit_code, 0);
  const auto written = [&] {
    return std::distance(std::filesystem::directory_iterator(drive_c + "/RESULTS"),
                         std::filesystem::directory_iterator{});
  };
  const auto files = written();
  const Outcome again = answer(101, Caller{2}.answers(), Caller{2}.when());
  EXPECT_EQ(again.exit_code, 6);
  EXPECT_EQ(again.err,
            "ventarw: user 101 has answered C:\\PAGE1.DLG already, and ONCEPERCALLER lets each caller answer it once: "
            "nothing was written\n");
  EXPECT_EQ(written(), files);
  EXPECT_EQ(line_count(answers({"list"}).out), 2);
  EXPECT_EQ(answer(102, Caller{2}.answers(), Caller{2}.when()).exit_code, 0);
  // The second page alone is another questionnaire, which the setting leaves out.
  const std::string page2 = work.write("page2.json", Caller{3}.answers()[1].dump());
  for (int twice = 0; twice < 2; ++twice)
    EXPECT_EQ(run_slot({"--user", "101", "--answers", page2}, "C:\\PAGE2.DLG,C:\\PAGE2.RES").exit_code, 0);
  EXPECT_EQ(line_count(answers({"list"}).out), 5);
}

}  // namespace
