// The answer writer: the exact bytes each result script writes for a dialog
// in a given state, the numbered answers files with recnum.dat, and the
// header's output codes.
#include "engine_fixture.h"
#include "platform/dos_text.h"
#include "platform/winapi.h"
#include "questionnaire/list_file.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

using Lines = std::vector<std::string>;
using ventarw::Dialog;

// The dialog every writer case answers: edit boxes 1 and 4, check box 3,
// radio buttons 5 to 7 in one group, list box 8 over an unsorted file,
// multiple-selection list 9, drop-down list 10.
const Lines kDialog = {
    "DS,1,10,10,200,200,W",
    "EB,1,1,1,100,200,3",
    "EB,4,1,1,100,200,1,TD,typed",
    "CB,3,1,1,50,1,Box",
    "GS",
    "RB,5,1,1,50,1,A",
    "RB,6,1,1,50,1,B",
    "RB,7,1,1,50,1,C",
    "GE",
    "LB,8,1,1,50,50,C:\\FRUIT.LST",
    "LM,9,1,1,50,50,C:\\COLOUR.LST",
    "CL,10,1,1,50,50,C:\\FRUIT.LST",
    "BS,1,100,OK,OK",
};

class WriterTest : public EngineTest {
 protected:
  void SetUp() override {
    file("FRUIT.LST", {"Pear", "Apple"});
    file("COLOUR.LST", {"Blue", "Green", "Red", "White"});
    build(kDialog);
  }
  // Runs the result script (header first) and gives the answers file.
  std::string answers(const Lines& script, bool last_line_feed = true) {
    file("D.RES", script, last_line_feed);
    EXPECT_EQ(dialog(), 2);
    return bytes_of("OUT.TXT");
  }
};

struct WriteCase {
  const char* id;
  void (*setup)(Dialog&);
  Lines commands;
  std::string expected;
};

void as_built(Dialog&) {}

// clang-format off
const WriteCase kWriteCases[] = {
  {"layout",        as_built, {"EL,2", "SC,3", "TB,1", "DQ,2", "FF,1"}, "\r\n\r\n   \t\"\"\f"},
  {"counts_absent", as_built, {"EL,0", "EL,-1", "EL,x", "EL", "SC,0", "DQ"}, ""},
  {"lt_quoted",     as_built, {"LT,\"a, b, c\""}, "a, b, c"},
  {"lt_alone",      as_built, {"LT"}, "LT"},
  {"name_line",     as_built, {"LT,Name:", "SC,1", "UI,FIRST", "EL,1"}, "Name: Ann\r\n"},
  {"unknown_names", as_built, {"UI,first", "UI,FIRST ", "SI,FIRST", "UI,SYSTEMNAME"}, ""},
  {"today",         as_built, {"SI,TODAYSDATE", "LT,|", "UI,USERCALLTIME", "LT,|", "UI,NAME"}, "12/22/2026|Unlimited|Ann  Lee"},
  {"cb_checked",    [](Dialog& d) { ventarw::answer_check(d, 3, true); }, {"CB,3,Yes,No"}, "Yes"},
  {"cb_unchecked",  as_built, {"CB,3,Yes,No"}, "No"},
  {"cb_one_text",   as_built, {"CB,3,Yes"}, "Yes"},
  {"eb_default",    as_built, {"EB,4"}, "typed"},
  {"eb_line_break", [](Dialog& d) { ventarw::answer_text(d, 1, "one\ntwo"); }, {"EB,1"}, "one\r\ntwo"},
  {"n_not_positive",as_built, {"EB,0", "EB,-4", "CB,x,a,b", "RB,0,3,a,b,c", "LB,-1,C:\\FRUIT.LST"}, ""},
  {"rb_checked",    [](Dialog& d) { ventarw::answer_check(d, 6, true); }, {"RB,5,3,A,B,C"}, "B"},
  {"rb_none",       as_built, {"RB,5,3,A,B,C"}, ""},
  {"cl_choice",     [](Dialog& d) { ventarw::answer_choice(d, 10, "Apple"); }, {"CL,10"}, "Apple"},
  {"cl_none",       as_built, {"CL,10"}, ""},
  {"lb_none",       as_built, {"LB,8,C:\\FRUIT.LST"}, ""},
  // The list box shows Apple first; choosing it writes Apple, not the file's first line.
  {"lb_unsorted",   [](Dialog& d) { ventarw::answer_choice(d, 8, "Apple"); }, {"LB,8,C:\\FRUIT.LST"}, "Apple"},
  {"lb_missing",    [](Dialog& d) { ventarw::answer_choice(d, 8, "Apple"); }, {"LB,8,C:\\NONE.LST"}, ""},
  {"lm_positions",  [](Dialog& d) { ventarw::answer_choices(d, 9, {"Green", "White"}); }, {"LM,9,C:\\COLOUR.LST"}, "Green,White,"},
  {"lm_none",       as_built, {"LM,9,C:\\COLOUR.LST"}, ""},
};
// clang-format on

class WriteCaseTest : public WriterTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteCaseTest, WritesTheBytes) {
  const WriteCase& c = GetParam();
  c.setup(dlg());
  Lines script{"HEAD,T,C:\\OUT.TXT"};
  script.insert(script.end(), c.commands.begin(), c.commands.end());
  EXPECT_EQ(answers(script), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Commands, WriteCaseTest, ::testing::ValuesIn(kWriteCases),
                         [](const auto& row) { return std::string(row.param.id); });

TEST_F(WriterTest, CommandWithoutItemNumberCallsNoHostFunction) {
  answers({"HEAD,T,C:\\OUT.TXT", "EB,0", "CB,-1,a,b", "LM,abc,C:\\COLOUR.LST"});
  EXPECT_TRUE(calls().empty()) << ::testing::PrintToString(calls());
}

TEST_F(WriterTest, LastLineWithoutLineFeedIsRun) {
  EXPECT_EQ(answers({"HEAD,T,C:\\OUT.TXT", "LT,first", "LT,last"}, false), "firstlast");
}

TEST_F(WriterTest, CancelWritesNothing) {
  file("D.RES", {"HEAD,TU,C:\\"});
  file("recnum.dat", {"5"}, false);
  EXPECT_EQ(dialog(ventarw::kEndCancel), 2);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(bytes_of("recnum.dat"), "5");
  EXPECT_FALSE(exists("57.5"));
}

TEST_F(WriterTest, AppendsRewritesOrWritesNoFileByOutputCode) {
  struct Case {
    const char* header;
    const char* expected;  // OUT.TXT after two runs over "old"; null: untouched
  };
  const Case cases[] = {{"H,t,C:\\OUT.TXT", "oldxx"},  {"H,To,C:\\OUT.TXT", "x"},     {"H,e,C:\\OUT.TXT", "x"},
                        {"H, T,C:\\OUT.TXT", nullptr}, {"H,TT,C:\\OUT.TXT", nullptr}, {"H,N", nullptr}};
  for (const Case& c : cases) {
    folder.write("OUT.TXT", "old");
    file("D.RES", {c.header, "LT,x"});
    dialog();
    dialog();
    EXPECT_EQ(bytes_of("OUT.TXT"), c.expected ? c.expected : "old") << "header: " << c.header;
  }
}

TEST_F(WriterTest, HeaderOnlyStillOpensTheFile) {
  folder.write("OUT.TXT", "old");
  file("D.RES", {"H,TO,C:\\OUT.TXT"}, false);
  dialog();
  EXPECT_EQ(bytes_of("OUT.TXT"), "");
}

TEST_F(WriterTest, NoAnswersFileStillRunsRecordCommands) {
  file("D.RES", {"H,N,C:\\OUT.TXT", "LT,lost", "SV,CITY,LT,Springfield"});
  dialog();
  EXPECT_FALSE(exists("OUT.TXT"));
  EXPECT_EQ(record().CITY, "Springfield");
}

TEST_F(WriterTest, AnswersFileThatCannotBeOpenedRunsNoCommand) {
  std::filesystem::create_directory(folder.path() / "OUT.TXT");
  file("D.RES", {"H,T,C:\\OUT.TXT", "SV,CITY,LT,Springfield"});
  EXPECT_EQ(dialog(), 2);
  EXPECT_EQ(record().CITY, "Oslo");
}

// recnum.dat before a run, the numbered file's extension, recnum.dat after.
struct NumberedCase {
  const char* id;
  const char* before;  // null: no recnum.dat
  const char* extension;
  const char* after;
};

// clang-format off
const NumberedCase kNumberedCases[] = {
  {"no_counter",   nullptr, "1",   "2"},
  {"plain",        "12",    "12",  "13"},
  {"wraps_at_999", "999",   "999", "1000"},
  {"after_1000",   "1000",  "0",   "1"},
  {"leading_zero", "007",   "007", "8"},
  {"empty",        "",      "",    "1"},
  {"not_a_number", "abc",   "abc", "1"},
  {"negative",     "-5",    "-5",  "-4"},
  {"line_end",     "41\r\nrest", "41", "42"},
};
// clang-format on

class NumberedTest : public WriterTest, public ::testing::WithParamInterface<NumberedCase> {};

TEST_P(NumberedTest, DrawsTheNextFileFromTheCounter) {
  const NumberedCase& c = GetParam();
  if (c.before) folder.write("ANS/recnum.dat", c.before);
  std::filesystem::create_directories(folder.path() / "ANS");
  file("D.RES", {"H,TU,C:\\ANS", "UI,ID"});
  dialog();
  EXPECT_EQ(bytes_of(std::string("ANS/57.") + c.extension), "57");
  EXPECT_EQ(bytes_of("ANS/recnum.dat"), c.after);
}

INSTANTIATE_TEST_SUITE_P(Counters, NumberedTest, ::testing::ValuesIn(kNumberedCases),
                         [](const auto& row) { return std::string(row.param.id); });

TEST_F(WriterTest, NumberedFileThatCannotBeOpenedShowsTheMessage) {
  std::filesystem::create_directories(folder.path() / "ANS" / "57.1");  // a folder in the file's place
  file("D.RES", {"H,TU,C:\\ANS", "SV,CITY,LT,Springfield"});
  EXPECT_EQ(dialog(), 2);
  ASSERT_EQ(slot().messages.size(), 1u);
  EXPECT_EQ(slot().messages[0].text, "C:\\ANS\\57.1");
  EXPECT_EQ(slot().messages[0].caption, "Can't Open File");
  EXPECT_EQ(slot().messages[0].type, 0u);
  EXPECT_EQ(bytes_of("ANS/recnum.dat"), "2");
  EXPECT_EQ(record().CITY, "Oslo");
}

TEST_F(EngineTest, MultipleSelectionOfMoreThan101ItemsWritesEveryItem) {
  Lines items;
  std::string expected;
  for (int i = 0; i < 150; ++i) {
    items.push_back("item" + std::to_string(1000 + i));
    expected += items.back() + ",";
  }
  file("MANY.LST", items);
  build({"LM,1,1,1,50,50,C:\\MANY.LST"});
  ventarw::answer_choices(dlg(), 1, items);
  file("D.RES", {"H,T,C:\\OUT.TXT", "LM,1,C:\\MANY.LST"});
  dialog();
  EXPECT_EQ(bytes_of("OUT.TXT"), expected);
}

// The count is asked once before the list and again before every pass, the
// pass that ends the loop too, however many items are selected: 100, 101
// (where the item array's own size would end the loop first) and 150.
class SelectionCountTest : public EngineTest, public ::testing::WithParamInterface<int> {};

TEST_P(SelectionCountTest, IsAskedBeforeEveryPass) {
  const int selected = GetParam();
  Lines items;
  for (int i = 0; i < selected; ++i) items.push_back("item" + std::to_string(1000 + i));
  file("MANY.LST", items);
  build({"LM,1,1,1,50,50,C:\\MANY.LST"});
  ventarw::answer_choices(dlg(), 1, items);
  file("D.RES", {"H,T,C:\\OUT.TXT", "LM,1,C:\\MANY.LST"});
  dialog();
  const Lines seen = calls();
  const auto asks = std::count_if(seen.begin(), seen.end(),
                                  [](const std::string& line) { return line.rfind("VNGETSELCOUNT", 0) == 0; });
  EXPECT_EQ(asks, selected + 2);
}

INSTANTIATE_TEST_SUITE_P(Selected, SelectionCountTest, ::testing::Values(100, 101, 150));

}  // namespace

namespace {

// The list box's order as the answer writer has always taken it: every line
// read by the builder's rules, sorted by lstrcmpi, ties in file order.
std::vector<std::string> list_box_order(const std::string& dos_name) {
  std::vector<std::string> lines;
  DosTextReader file;
  if (!file.open(dos_name.c_str())) return lines;
  char line[500];
  while (file.read_line(line, sizeof line)) lines.emplace_back(line);
  std::stable_sort(lines.begin(), lines.end(),
                   [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
  return lines;
}

std::vector<std::string> numbered_items(std::size_t count, std::size_t cr_line, std::size_t crs) {
  std::vector<std::string> items;
  for (std::size_t i = 0; i < count; ++i) {
    char item[48];
    std::snprintf(item, sizeof item, "item%05zu %09zu", i, i * 7);
    items.emplace_back(item);
    if (i == cr_line) items.back() += std::string(crs, '\r');
  }
  return items;
}

// The items with every other line end a lone line feed: "a\nb" is two lines.
std::vector<std::string> lone_feeds(const std::vector<std::string>& items) {
  std::vector<std::string> joined;
  for (std::size_t i = 0; i < items.size(); i += 2)
    joined.push_back(i + 1 < items.size() ? items[i] + "\n" + items[i + 1] : items[i]);
  return joined;
}

// The items with the two at `at` and at + 1 swapped.
std::vector<std::string> swapped(std::vector<std::string> items, std::size_t at) {
  std::swap(items[at], items[at + 1]);
  return items;
}

struct ListCase {
  const char* id;
  Lines file;                       // the list file the dialog is built from
  std::vector<std::string> chosen;  // the items the caller picks, by their text
  Lines later = {};                 // non-empty: the file the answers are written from
  bool removed = false;             // the file is gone when the answers are written
  bool last_line_feed = true;       // false: the file's last line has no line end
};

const std::string k499a(499, 'a');

// clang-format off
const ListCase kListCases[] = {
  {"in_order",            {"Apple", "Banana", "Cherry"},                 {"Banana", "Cherry"}},
  {"out_of_order",        {"Pear", "apple", "Fig"},                      {"Fig", "Pear"}},
  {"duplicates_in_order", {"a", "b", "b", "c"},                          {"b", "c"}},
  {"duplicates_unsorted", {"b", "a", "b", "A"},                          {"A", "b"}},
  {"case_differs",        {"apple", "Apple", "APPLE", "banana"},         {"APPLE", "banana"}},
  {"empty_lines_sorted",  {"", "", "a", "b"},                            {"a"}},
  {"empty_lines_unsorted",{"a", "", "b", ""},                            {"b"}},
  {"over_long_in_order",  {"0", k499a + std::string(101, 'b'), "c"},     {std::string(101, 'b'), "c"}},
  {"over_long_unsorted",  {std::string(600, 'm'), "a"},                  {std::string(101, 'm')}},
  {"bytes_above_127",     {"\xe9t\xe9", "Zebra", "\xc9T\xc9", "zz"},     {"zz", "\xc9T\xc9"}},
  {"file_changed",        {"a", "b", "c"},                               {"b", "c"}, {"z", "y", "x", "w"}},
  {"file_grew_in_order",  {"a", "b", "c"},                               {"b", "c"}, {"a", "a2", "b", "c"}},
  {"file_removed",        {"a", "b"},                                    {"b"}, {}, true},
  {"past_a_chunk",        numbered_items(5000, 99999, 0),                {"item03101 000021707", "item04999 000034993"}},
  // A line of carriage returns near the end of the reader's first chunk.
  {"crs_at_refill",       numbered_items(5000, 3100, 1200),              {"item03101 000021707"}},
  {"crs_take_the_chunk",  numbered_items(5000, 3071, 1500),              {"item03072 000021504", "item04000 000028000"}},
  // Lines the reader gives where they lie, one after another in its chunk.
  {"lone_feeds",          lone_feeds(numbered_items(5000, 99999, 0)),    {"item03276 000022932", "item03277 000022939"}},
  {"lone_cr_inside",      {"a", "b\rx", "c", "d\r", "e"},                {"bx", "d"}},
  {"zero_byte_inside",    {"a", std::string("b\0z", 3), "c"},            {"b", "c"}},
  {"no_last_line_end",    {"a", "b", "c"},                               {"b", "c"}, {}, false, false},
  {"no_last_line_end_long", numbered_items(5000, 99999, 0),              {"item04999 000034993"}, {}, false, false},
  {"equal_lines_at_chunk_end", Lines(3500, "equal line text here"),      {"equal line text here"}},
  {"case_after_long_start", {"same start here: apple", "same start here: Apple", "same start here: APPLEs"},
                                                                         {"same start here: Apple", "same start here: APPLEs"}},
  {"order_after_long_start", {"same start here: b", "same start here: a"}, {"same start here: b"}},
  {"accents_in_order",    {"cafe", "caf\xe9", "CAF\xc9s", "\xe9t\xe9", "zz"}, {"caf\xe9", "\xe9t\xe9"}},
  {"empty_lines_between", {"", "a", "", "b"},                            {"a", "b"}},
  {"out_of_order_late",   swapped(numbered_items(5000, 99999, 0), 3000), {"item03000 000021000", "item04000 000028000"}},
  {"out_of_order_next_chunk", swapped(numbered_items(5000, 99999, 0), 4500), {"item04500 000031500"}},
};
// clang-format on

class ListAnswerTest : public EngineTest, public ::testing::WithParamInterface<ListCase> {};

// LB writes the line at the chosen position of the list box's order, LM each
// chosen line and a comma: as the whole file sorted again would give them,
// whether or not the file is in order.
TEST_P(ListAnswerTest, WritesTheLinesAtTheChosenPositions) {
  const ListCase& c = GetParam();
  file("L.LST", c.file, c.last_line_feed);
  build({"LB,1,1,1,50,50,C:\\L.LST", "LM,2,1,1,50,50,C:\\L.LST", "BS,1,100,OK,OK"});
  ventarw::answer_choice(dlg(), 1, c.chosen.front());
  ventarw::answer_choices(dlg(), 2, c.chosen);
  // Positions as the host gives them: in its list box, ascending for LM.
  const std::vector<std::string>& shown = dlg().find(1001)->entries();
  auto position = [&](const std::string& text) {
    return static_cast<std::size_t>(std::find(shown.begin(), shown.end(), text) - shown.begin());
  };
  std::vector<std::size_t> positions;
  for (const std::string& text : c.chosen) positions.push_back(position(text));
  std::sort(positions.begin(), positions.end());
  if (!c.later.empty()) file("L.LST", c.later);
  if (c.removed) std::filesystem::remove(folder.path() / "L.LST");

  const std::vector<std::string> order = list_box_order("C:\\L.LST");
  std::string expected;
  if (position(c.chosen.front()) < order.size()) expected += order[position(c.chosen.front())];
  expected += "|";
  for (std::size_t p : positions)
    if (p < order.size()) expected += order[p] + ",";
  file("D.RES", {"H,T,C:\\OUT.TXT", "LB,1,C:\\L.LST", "LT,|", "LM,2,C:\\L.LST"});
  dialog();
  EXPECT_EQ(bytes_of("OUT.TXT"), expected);
}

INSTANTIATE_TEST_SUITE_P(Lists, ListAnswerTest, ::testing::ValuesIn(kListCases),
                         [](const auto& row) { return std::string(row.param.id); });

// The order the answer writer checks a list file by is lstrcmpi's, taken
// without copies: the same sign for every pair.
TEST(ListOrder, AgreesWithLstrcmpi) {
  std::mt19937 random(5);
  const std::string alphabet("aAbBzZ[_`{\x7f\x80\xe9\xc9 09");  // a line holds no zero byte
  for (int round = 0; round < 100000; ++round) {
    std::string a(random() % 20, ' '), b;
    for (char& ch : a) ch = alphabet[random() % alphabet.size()];
    // Often the same start, as neighbouring lines of a sorted file have.
    b = a.substr(0, random() % (a.size() + 1));
    for (std::size_t n = random() % 12; n > 0; --n) b += alphabet[random() % alphabet.size()];
    const int want = lstrcmpiA(a.c_str(), b.c_str());
    const int got = list_order(a, b);
    ASSERT_EQ((got > 0) - (got < 0), (want > 0) - (want < 0)) << '"' << a << "\" vs \"" << b << '"';
  }
}

}  // namespace
