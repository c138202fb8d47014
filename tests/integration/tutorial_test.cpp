// The tutorial of docs/scripts.md, walked as a reader walks it: in an empty
// folder, every file the page shows is written (or added to) where it shows
// it, every `$ ventarw ...` command is run and must print what the page says
// it prints, and every answers file the page shows must hold those lines.
// At the end the folder's files must be those of examples/tutorial, whose
// expected answers file must be what the page shows last.
#include "tests/integration/ventarw_fixture.h"
#include "tests/support/markdown_page.h"

#include <map>

namespace {

constexpr const char* kTutorial = "## Tutorial: a visitors' book in two pages";
const std::string kExample = std::string(VENTARW_EXAMPLES) + "/tutorial";

std::string joined(const Lines& lines, const char* end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The name in backticks that a caption ends with, before `tail`:
// "... of `BOOK1.RES`:" gives BOOK1.RES for the tail ":".
std::string named_in(const std::string& caption, const std::string& tail) {
  if (!ends_with(caption, "`" + tail)) return "";
  const std::size_t close = caption.size() - tail.size() - 1;
  const std::size_t open = caption.rfind('`', close - 1);
  return open == std::string::npos ? "" : caption.substr(open + 1, close - open - 1);
}

// A command line as a shell splits it: words at blanks, single quotes kept
// together.
std::vector<std::string> shell_words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '\'') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

class Tutorial : public VentarwRun {
 protected:
  std::map<std::string, std::string> written;  // the files the page had the reader write
  std::map<std::string, std::size_t> seen;     // how much of each answers file the page has shown

  // A code block the page shows: a file to write, a line to add, an answers
  // file's contents, or commands with what they print.
  void follow(const CodeBlock& block) {
    if (!block.fenced) return run_commands(block.lines);
    const std::string text = joined(block.lines, "\n");
    if (std::string name = named_in(block.caption, ":"); !name.empty()) {
      // "... at the end of `X`:" adds to X; any other "... `X`:" is X whole.
      written[name] = ends_with(block.caption, "at the end of `" + name + "`:") ? written[name] + text : text;
      work.write(name, written[name]);
    } else if (std::string shown = named_in(block.caption, " holds:"); !shown.empty()) {
      expect_answers(shown, text, false);
    } else if (std::string grown = named_in(block.caption, " grows by:"); !grown.empty()) {
      expect_answers(grown, text, true);
    } else {
      ADD_FAILURE() << "a block of the tutorial that the test cannot place, after: " << block.caption;
    }
  }

  // The answers file as a DOS text file: each line feed the page shows is CR LF.
  void expect_answers(const std::string& name, const std::string& shown, bool grown) {
    std::string dos;
    for (char c : shown) dos += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::string bytes = read_bytes(work.native(name));
    const std::size_t from = grown ? seen[name] : 0;
    EXPECT_EQ(bytes.substr(std::min(from, bytes.size())), dos) << name << " after: " << last_command;
    seen[name] = bytes.size();
  }

  void run_commands(const Lines& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind("$ ", 0) != 0) continue;
      std::string printed;
      for (std::size_t k = i + 1; k < lines.size() && lines[k].rfind("$ ", 0) != 0; ++k) printed += lines[k] + "\n";
      std::vector<std::string> words = shell_words(lines[i].substr(2));
      ASSERT_FALSE(words.empty());
      if (words[0] == "mkdir") continue;  // the empty folder: the test's own work folder
      ASSERT_EQ(words[0], "ventarw") << lines[i];
      // A server runs until it is stopped: what it prints is the web tests' to hold.
      if (words.size() > 1 && words[1] == "serve") continue;
      last_command = lines[i];
      const Outcome ran = ventarw(std::vector<std::string>(words.begin() + 1, words.end()));
      EXPECT_EQ(ran.exit_code, 0) << lines[i] << "\n" << ran.err;
      EXPECT_EQ(ran.out + ran.err, printed) << lines[i];
    }
  }

  std::string last_command;
};

TEST_F(Tutorial, EveryStepDoesWhatThePageSays) {
  const Lines page = lines_of_text(read_text_file(SCRIPTS_DOC));
  const Lines section = section_of(page, kTutorial);
  ASSERT_FALSE(section.empty()) << "docs/scripts.md has no heading \"" << kTutorial << '"';
  const std::vector<CodeBlock> blocks = code_blocks(section);
  for (const CodeBlock& block : blocks) follow(block);
  EXPECT_FALSE(written.empty());
  EXPECT_FALSE(seen.empty());

  // The page and the example folder hold the same files.
  for (const auto& [name, text] : written)
    EXPECT_EQ(read_bytes(kExample + "/" + name), text) << "examples/tutorial/" << name << " differs from the page";
  for (const auto& entry : std::filesystem::directory_iterator(kExample)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name != "README.md") {
      EXPECT_TRUE(written.count(name)) << "the page does not show examples/tutorial/" << name;
    }
  }
  // What the page shows last is the example's expected answers file.
  ASSERT_EQ(seen.size(), 1u);
  const std::string answers = seen.begin()->first;
  const std::string all = read_bytes(work.native(answers));
  const std::string expected_last = read_bytes(kExample + "/expected/" + answers);
  EXPECT_TRUE(ends_with(all, expected_last)) << all;
}

// The example as it stands, run on its own, writes its expected answers file
// and draws no finding from check.
class TutorialExample : public VentarwRun {
 protected:
  void SetUp() override {
    use_example("tutorial");
    std::filesystem::remove(drive_c + "/BOOK.TXT");  // left by a run made by hand in the example folder
  }
};

TEST_F(TutorialExample, ChecksCleanAndWritesTheExpectedAnswers) {
  for (const char* page : {"1", "2"}) {
    const Outcome checked = with_db({"check"}, {"--drive", "C=" + drive_c, std::string("C:\\BOOK") + page + ".DLG",
                                                std::string("C:\\BOOK") + page + ".RES"});
    EXPECT_EQ(checked.exit_code, 0) << "page " << page;
    EXPECT_EQ(checked.out, "") << "page " << page;
  }
  const Outcome ran = run_slot({"--answers", drive_c + "/answers.json"}, "C:\\BOOK1.DLG,C:\\BOOK1.RES");
  ASSERT_EQ(ran.exit_code, 0) << ran.err;
  EXPECT_EQ(ran.err, "");
  EXPECT_EQ(read_bytes(drive_c + "/BOOK.TXT"), expected("tutorial", "BOOK.TXT"));
}

}  // namespace
