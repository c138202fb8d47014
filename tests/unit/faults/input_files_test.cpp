// Files that are not what the scripts expect: a folder where a script or a
// list file should be, a list file of one endless line, scripts of a million
// lines. Each run must end, leave no file open and do what the module does
// for a file it cannot read.
#include "fault_fixture.h"

namespace {

using Lines = std::vector<std::string>;

TEST_F(FaultTest, DialogScriptThatIsAFolderGivesTwoAndNoDialog) {
  make_folder("D.DLG");
  start("C:\\D.DLG,C:\\D.RES");
  EXPECT_EQ(process_closing(), 2);
  EXPECT_TRUE(calls().empty()) << ::testing::PrintToString(calls());
  EXPECT_FALSE(dlg().exists());
}

TEST_F(FaultTest, ResultScriptThatIsAFolderWritesNothing) {
  ASSERT_EQ(build({"DS,1,1,1,100,100,T"}), 0);
  make_folder("D.RES");
  EXPECT_EQ(dialog_closing(), 2);
  EXPECT_TRUE(calls().empty()) << ::testing::PrintToString(calls());
}

// A list file that is a folder: the control is made and stays empty; list
// boxes are still set to no selection.
struct ListFolderCase {
  const char* id;
  const char* line;
  const char* select_call;  // the VNLBSELECT call expected, or ""
};

// clang-format off
const ListFolderCase kListFolderCases[] = {
  {"list_box",       "LB,1,1,1,50,50,C:\\L.LST", "VNLBSELECT(1001, 2)"},
  {"multiple_list",  "LM,1,1,1,50,50,C:\\L.LST", "VNLBSELECT(1001, 2)"},
  {"drop_down_list", "CL,1,1,1,50,50,C:\\L.LST", ""},
};
// clang-format on

class ListFolderTest : public FaultTest, public ::testing::WithParamInterface<ListFolderCase> {};

TEST_P(ListFolderTest, ControlStaysEmpty) {
  const ListFolderCase& c = GetParam();
  make_folder("L.LST");
  ASSERT_EQ(build({"DS,1,1,1,100,100,T", c.line, "BS,10,10,OK,OK"}), 0) << c.line;
  const ventarw::DialogItem* item = dlg().find(1001);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->entries().empty());
  EXPECT_NE(dlg().find(1), nullptr) << "the lines after it were not read";
  if (c.select_call[0] != '\0') {
    EXPECT_TRUE(traced_call(c.select_call)) << ::testing::PrintToString(calls());
  }
}

TEST_P(ListFolderTest, WriterReadsNothingFromIt) {
  const ListFolderCase& c = GetParam();
  file("L.LST", {"Apple", "Pear"});
  ASSERT_EQ(build({"DS,1,1,1,100,100,T", c.line}), 0);
  dlg().list_select(1001, 1);  // a list box selects its first entry, a multiple list all of them
  std::filesystem::remove(folder.path() / "L.LST");
  make_folder("L.LST");
  file("D.RES", {"H,T,C:\\OUT.TXT", "LT,[", "LB,1,C:\\L.LST", "LM,1,C:\\L.LST", "LT,]"});
  EXPECT_EQ(dialog_closing(), 2);
  EXPECT_EQ(bytes_of("OUT.TXT"), "[]");
}

INSTANTIATE_TEST_SUITE_P(InputFiles, ListFolderTest, ::testing::ValuesIn(kListFolderCases),
                         [](const auto& row) { return std::string(row.param.id); });

// 50 MB without a line feed: the reader cuts it into items of 499
// characters, and the rest of the line makes one more item.
TEST_F(FaultTest, ListFileOfOneEndlessLineGivesItemsOf499) {
  constexpr std::size_t kSize = 50'000'000;
  folder.write("BIG.LST", std::string(kSize, 'x'));
  file("D.DLG", {"DS,1,1,1,100,100,T", "CL,1,1,1,50,50,C:\\BIG.LST", "BS,10,10,OK,OK"});
  start("C:\\D.DLG,C:\\D.RES");
  ASSERT_EQ(process_untraced(), 0);
  const ventarw::DialogItem* item = dlg().find(1001);
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->entries().size(), kSize / 499 + 1) << "items of " << item->entries().front().size();
  for (std::size_t i = 0; i + 1 < item->entries().size(); ++i)
    ASSERT_EQ(item->entries()[i], std::string(499, 'x')) << "item " << i;
  EXPECT_EQ(item->entries().back(), std::string(kSize % 499, 'x'));
  EXPECT_NE(dlg().find(1), nullptr);
}

constexpr std::size_t kMillion = 1'000'000;

std::string repeated_lines(const std::string& first, const std::string& line, const std::string& last) {
  std::string bytes = first + "\r\n";
  bytes.reserve(bytes.size() + kMillion * (line.size() + 2) + last.size() + 2);
  for (std::size_t i = 0; i < kMillion; ++i) bytes += line + "\r\n";
  return bytes + last + "\r\n";
}

TEST_F(FaultTest, DialogScriptOfAMillionLinesIsReadToTheEnd) {
  folder.write("D.DLG", repeated_lines("DS,1,1,1,100,100,T", "ZZ,1,2,3,4,5", "BS,10,10,OK,OK"));
  start("C:\\D.DLG,C:\\D.RES");
  EXPECT_EQ(process_closing(), 0);
  EXPECT_NE(dlg().find(1), nullptr) << "the last line was not run";
  EXPECT_TRUE(dlg().show_requested());
}

TEST_F(FaultTest, ResultScriptOfAMillionLinesIsRunToTheEnd) {
  ASSERT_EQ(build({"DS,1,1,1,100,100,T"}), 0);
  folder.write("D.RES", repeated_lines("H,T,C:\\OUT.TXT", "SC,1", "LT,end"));
  EXPECT_EQ(dialog_closing(), 2);
  EXPECT_EQ(bytes_of("OUT.TXT"), std::string(kMillion, ' ') + "end");
}

}  // namespace
