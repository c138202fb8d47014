// The dialog builder: the host calls each dialog-script line makes, compared
// with the call trace, and the run's result.
#include "engine_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Each row is a whole run: the script becomes D.DLG, the slot is opened on it, and the return
// value and the host calls are both compared. An item number comes back with 1000 added, so EB,5
// is item 1005 in the trace, while plain texts such as LT carry 65535.
struct BuildCase {
  const char* id;
  // The line count in a script becomes a height in the expected call. LT with 2 lines is 20 high,
  // CT and RT with 2 lines are 18, and EB with 1, 2 and 3 lines is 13, 22 and 33, so a one-line
  // edit box does not follow the 11 per line of the others.
  Lines script;
  // The list must match exactly and in order, so a line that makes nothing is proved by its
  // absence. In eb_missing_limit the limits 0 and abc drop both boxes and VNEXECDIALOG() stands
  // alone.
  Lines calls;  // after the argument line; VNEXECDIALOG included when reached
  // Rows that omit it expect 0, even when some of their lines are skipped. The rows with 2 have a
  // DS line with a number that is 0 or not numeric: that ends the run, so later lines make no
  // calls and the dialog is not shown.
  std::uint16_t result = 0;
};

// Longer than the 237 characters a static text keeps. It must stay above kBuildCases, which copies
// it while being initialised: objects in one source file are initialised in the order they are
// defined.
const std::string k300(300, 'x');

// clang-format off
const BuildCase kBuildCases[] = {
  {"ds", {"DS,1,10,10,200,150,Survey"},
   {"VNNEWDIALOG(\"Survey\", 10, 10, 200, 150)", "VNEXECDIALOG()"}},
  {"ds_zero_x_ends_run", {"DS,1,10,10,200,150,A", "DS,1,0,10,200,150,B", "LT,1,1,1,1,never"},
   {"VNNEWDIALOG(\"A\", 10, 10, 200, 150)"}, 2},
  {"ds_non_numeric_item", {"LT,1,1,1,1,first", "DS,x,1,1,1,1,T", "LT,1,1,1,1,never"},
   {"VNITEMSTATIC(65535, 1, 1, 1, 10, 0x50000000, \"first\")"}, 2},
  {"no_ds_still_shown", {"LT,5,6,70,1,Hi"},
   {"VNITEMSTATIC(65535, 5, 6, 70, 10, 0x50000000, \"Hi\")", "VNEXECDIALOG()"}},
  {"eb_heights_and_limit", {"EB,5,10,20,100,30,1", "EB,6,10,40,100,30,2", "EB,7,10,70,100,30,3"},
   {"VNITEMEDIT(1005, 10, 20, 100, 13, 0x50811044)", "VNLIMITTEXT(1005, 30)",
    "VNITEMEDIT(1006, 10, 40, 100, 22, 0x50811044)", "VNLIMITTEXT(1006, 30)",
    "VNITEMEDIT(1007, 10, 70, 100, 33, 0x50811044)", "VNLIMITTEXT(1007, 30)", "VNEXECDIALOG()"}},
  {"eb_td_lower_case", {"EB,1,1,1,50,9,1,td,Hello, world"},
   {"VNITEMEDIT(1001, 1, 1, 50, 13, 0x50811044)", "VNLIMITTEXT(1001, 9)", "VNSETSTRING(1001, \"Hello\")",
    "VNEXECDIALOG()"}},
  {"eb_td_text_ud", {"EB,1,1,1,50,9,1,TD,ud"},
   {"VNITEMEDIT(1001, 1, 1, 50, 13, 0x50811044)", "VNLIMITTEXT(1001, 9)", "VNSETSTRING(1001, \"ud\")",
    "VNEXECDIALOG()"}},
  {"eb_ud_variable", {"EB,1,1,1,50,9,1,UD,FIRST"},
   {"VNITEMEDIT(1001, 1, 1, 50, 13, 0x50811044)", "VNLIMITTEXT(1001, 9)", "VNGETUSERFIRST(20) -> \"Ann\"",
    "VNSETSTRING(1001, \"Ann\")", "VNEXECDIALOG()"}},
  {"eb_unknown_kind_empty", {"EB,1,1,1,50,9,1,XX,text"},
   {"VNITEMEDIT(1001, 1, 1, 50, 13, 0x50811044)", "VNLIMITTEXT(1001, 9)", "VNEXECDIALOG()"}},
  {"eb_missing_limit", {"EB,1,1,1,50,0,1,TD,x", "eb,2,1,1,50,abc,1"}, {"VNEXECDIALOG()"}},
  {"text_heights", {"LT,1,2,30,2,a", "CT,1,2,30,2,b", "RT,1,2,30,2,c"},
   {"VNITEMSTATIC(65535, 1, 2, 30, 20, 0x50000000, \"a\")", "VNITEMSTATIC(65535, 1, 2, 30, 18, 0x50000001, \"b\")",
    "VNITEMSTATIC(65535, 1, 2, 30, 18, 0x50000002, \"c\")", "VNEXECDIALOG()"}},
  {"static_cut_to_237", {"LT,1,1,300,1," + k300},
   {"VNITEMSTATIC(65535, 1, 1, 300, 10, 0x50000000, \"" + std::string(237, 'x') + "\")", "VNEXECDIALOG()"}},
  {"bs_ok_cancel_lower", {"BS,10,100,OK,Fine", "BS,60,100,CANCEL,Stop", "BS,90,100,ok,never"},
   {"VNITEMBUTTON(1, 10, 100, 40, 15, 0x50010001, \"Fine\")", "VNITEMBUTTON(2, 60, 100, 40, 15, 0x50010001, \"Stop\")",
    "VNEXECDIALOG()"}},
  {"sb_two_items", {"SB,5,6,100,40,ignored"},
   {"VNITEMSTATIC(65535, 5, 6, 100, 40, 0x50000000, \"\")", "VNITEMBORSHADE(65535, 5, 6, 100, 40, 0x50008000, \"\")",
    "VNEXECDIALOG()"}},
  {"cb_rb_default", {"CB,3,1,1,60,2,Box,default", "RB,4,1,20,60,1,Radio,DeFault", "CB,5,1,40,60,1,Default"},
   {"VNITEMBORCHECK(1003, 1, 1, 60, 16, 0x50010003, \"Box\")", "VNSETCHECK(1003)",
    "VNITEMBORRADIO(1004, 1, 20, 60, 8, 0x50010009, \"Radio\")", "VNSETCHECK(1004)",
    "VNITEMBORCHECK(1005, 1, 40, 60, 8, 0x50010003, \"Default\")", "VNSETCHECK(1005)", "VNEXECDIALOG()"}},
  {"groups", {"GS", "GE"},
   {"VNITEMSTATIC(64536, 0, 0, 1, 1, 0x50020000, \"\")", "VNITEMSTATIC(64536, 0, 0, 1, 1, 0x50020000, \"\")",
    "VNEXECDIALOG()"}},
  {"lb_missing_file", {"LB,2,1,1,50,40,C:\\NONE.LST"},
   {"VNITEMLISTBOX(1002, 1, 1, 50, 40, 0x50A10003)", "VNLBSELECT(1002, 2)", "VNEXECDIALOG()"}},
  {"ui_lower_case_after_text", {"UI,1,1,50,FIRST", "UI,1,12,50,first"},
   {"VNGETUSERFIRST(20) -> \"Ann\"", "VNITEMSTATIC(65535, 1, 1, 50, 9, 0x50000000, \"Ann\")",
    "VNITEMSTATIC(65535, 1, 12, 50, 9, 0x50000000, \"\")", "VNEXECDIALOG()"}},
  {"si_system_variable", {"SI,1,1,50,PAGEFROM"},
   {"VNGETSYSPAGEFROM() -> 0", "VNITEMSTATIC(65535, 1, 1, 50, 9, 0x50000000, \"0:00\")", "VNEXECDIALOG()"}},
  {"same_item_twice", {"EB,3,1,1,50,9,1", "EB,3,1,20,50,9,1"},
   {"VNITEMEDIT(1003, 1, 1, 50, 13, 0x50811044)", "VNLIMITTEXT(1003, 9)", "VNITEMEDIT(1003, 1, 20, 50, 13, 0x50811044)",
    "VNLIMITTEXT(1003, 9)", "VNEXECDIALOG()"}},
  {"codes_case_and_blanks", {"lt,1,1,9,1,low", "LT ,1,1,9,1,blank", " LT,1,1,9,1,lead", "", "XX,1"},
   {"VNITEMSTATIC(65535, 1, 1, 9, 10, 0x50000000, \"low\")", "VNEXECDIALOG()"}},
  // 600 characters: the first 499 are one line, the last 101 the next.
  {"long_line_split", {"LT,1,1,9,1," + std::string(488, 'a') + "LT,2,2,9,1," + std::string(90, 'b')},
   {"VNITEMSTATIC(65535, 1, 1, 9, 10, 0x50000000, \"" + std::string(237, 'a') + "\")",
    "VNITEMSTATIC(65535, 2, 2, 9, 10, 0x50000000, \"" + std::string(90, 'b') + "\")", "VNEXECDIALOG()"}},
};
// clang-format on

class BuildTest : public EngineTest, public ::testing::WithParamInterface<BuildCase> {};

// build() has to come first, because it opens the slot and records the trace that calls() then
// reads. Both checks are EXPECT, so a wrong result still shows the difference in calls.
TEST_P(BuildTest, MakesTheHostCalls) {
  const BuildCase& c = GetParam();
  EXPECT_EQ(build(c.script), c.result);
  EXPECT_EQ(calls(), c.calls);
}

// The row's id becomes part of the test name, so ids must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Scripts, BuildTest, ::testing::ValuesIn(kBuildCases),
                         [](const auto& row) { return std::string(row.param.id); });

// Uses start() and process() directly, since build() would write a D.DLG and the script would then
// exist.
TEST_F(EngineTest, MissingScriptMakesNoDialog) {
  start("C:\\NONE.DLG,C:\\NONE.RES");
  EXPECT_EQ(process(), 2);
  // calls() leaves out the object lookup and the argument line, so empty means that no other host
  // call was made.
  EXPECT_TRUE(calls().empty());
  EXPECT_FALSE(dlg().exists());
}

// The parameter says whether the last line of the list file ends in CR LF.
class ListFillTest : public EngineTest, public ::testing::WithParamInterface<bool> {};

// Three lines give three items whether or not a line feed ends the last;
// list boxes sort them, the drop-down list keeps file order.
TEST_P(ListFillTest, FillsTheBoxFromTheListFile) {
  // The third line has a comma and quotes to show that a list line is taken whole, not split into
  // fields as a script line is.
  file("L.LST", {"Pear", "apple", "Fig, dried \"ripe\""}, GetParam());
  build({"LM,4,1,1,50,40,C:\\L.LST", "CL,5,1,50,50,40,C:\\L.LST"});
  // Both boxes are filled in file order, so sorting cannot be seen in the trace, only in the
  // entries checked below. The list box gets a VNLBSELECT after its last item and the drop-down
  // list gets no such call. The backslashes before the quotes come from the trace, not from the
  // item.
  EXPECT_EQ(calls(), (Lines{"VNITEMLISTBOX(1004, 1, 1, 50, 40, 0x50A1000B)", "VNLBADDSTRING(1004, \"Pear\")",
                            "VNLBADDSTRING(1004, \"apple\")", "VNLBADDSTRING(1004, \"Fig, dried \\\"ripe\\\"\")",
                            "VNLBSELECT(1004, 2)", "VNITEMCOMBOBOX(1005, 1, 50, 50, 40, 0x50210003)",
                            "VNCBADDSTRING(1005, \"Pear\")", "VNCBADDSTRING(1005, \"apple\")",
                            "VNCBADDSTRING(1005, \"Fig, dried \\\"ripe\\\"\")", "VNEXECDIALOG()"}));
  // The order ignores case: by byte value "apple" would come last, as 'a' is above 'F' and 'P'.
  EXPECT_EQ(dlg().find(1004)->entries(), (std::vector<std::string>{"apple", "Fig, dried \"ripe\"", "Pear"}));
  EXPECT_EQ(dlg().find(1005)->entries(), (std::vector<std::string>{"Pear", "apple", "Fig, dried \"ripe\""}));
}

// Bool() runs the test with false and with true.
INSTANTIATE_TEST_SUITE_P(LastLineFeed, ListFillTest, ::testing::Bool());

}  // namespace

namespace {

// A list line is read as script lines are: 499 characters at most, the rest
// becoming the next item.
TEST_F(EngineTest, LongListLineIsSplitAt499Characters) {
  file("L.LST", {std::string(600, 'i')});
  build({"CL,1,1,1,50,40,C:\\L.LST"});
  // CL keeps file order, so the pieces appear as they were read; a sorted box would put the
  // shorter one first. The CR LF after the 600 characters adds no third item.
  EXPECT_EQ(dlg().find(1001)->entries(), (std::vector<std::string>{std::string(499, 'i'), std::string(101, 'i')}));
}

}  // namespace
