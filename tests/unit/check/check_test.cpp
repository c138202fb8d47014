// The script checker: every check trips on a fixture made for it and stays
// quiet on the clean scripts; a finding says what the engine will really do
// and names the file where it lies.
#include "emulator/check/check.h"
#include "platform/dos_path.h"
#include "tests/support/current_folder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>

namespace {

using Lines = std::vector<std::string>;
using ventarw::check::Finding;

// A dialog with every answerable kind, and a result script reading each.
const Lines kDialog = {
    "DS,1,10,10,200,200,Clean",
    "EB,1,1,1,100,60,1,UD,FIRST",
    "EB,2,1,20,100,60,3",
    "CB,3,1,40,50,1,Box",
    "GS",
    "RB,4,1,50,50,1,A",
    "RB,5,1,60,50,1,B",
    "GE",
    "LB,6,1,70,50,40,C:\\S.LST",
    "LM,7,1,80,50,40,C:\\S.LST",
    "CL,8,1,90,50,40,C:\\U.LST",
    "UI,1,100,50,NAME",
    "SI,1,110,50,TODAYSDATE",
    "LT,1,120,90,1,Hello",
    "BS,10,150,OK,OK",
};
const Lines kResult = {
    "R,T,C:\\OUT.TXT", "LT,Name: ",      "EB,1", "EL,1",  "EB,2",          "EL,1",         "CB,3,yes,no",  "RB,4,2,a,b",
    "LB,6,C:\\S.LST",  "LM,7,C:\\S.LST", "CL,8", "UI,ID", "SI,SYSTEMNAME", "SV,CITY,EB,1", "AV,BALANCE,5", "EL,1",
};

// The labels are expected in the order the checker reports them, which is not by line: in
// bs_blank_kind D:15 comes before D:0, where 0 marks a finding about the script as a whole. The id
// becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct CheckCase {
  const char* id;
  Lines dialog;                       // empty: the clean dialog
  Lines result;                       // empty: the clean result script
  std::vector<std::string> expected;  // "D:line:code", "R:line:code", or another script's "NAME:line:code"
  const char* says = "";              // a text one of the findings holds
};

// A questionnaire chained to, and one that chains back to the first.
const Lines kPage2 = {"DS,1,10,10,200,200,Page 2", "XB,1", "BS,10,150,OK,OK"};
// The module is spelled brenvik.dll and BRENVIK here and BRENVIK.DLL in the rows, and none of
// these may give a chain-module finding. The first line leads back to D.DLG and the second to this
// same pair, so following every CN without remembering the scripts already read would not end.
const Lines kPage2Result = {"P2,T,C:\\OUT.TXT", "CN,brenvik.dll,\"C:\\D.DLG,C:\\D.RES\"",
                            "CN,BRENVIK,\"C:\\P2.DLG,C:\\P2.RES\""};
// Three radio buttons, for a result line that gives two texts.
const Lines kRadios = {"DS,1,10,10,200,200,R", "GS", "RB,1,1,1,50,1,A", "RB,2,1,10,50,1,B",
                       "RB,3,1,20,50,1,C",     "GE", "BS,10,150,OK,OK"};

// Takes the lines by value, so the shared scripts stay unchanged, and replaces in place, so the
// other lines keep their numbers. Calls nest to change two lines: radio_run puts GE at index 6 and
// RB,5 at index 7, which closes the group after button 4 while the result line still asks for two
// buttons.
Lines with(Lines lines, std::size_t at, const std::string& line) {
  if (at < lines.size())
    lines[at] = line;
  else
    lines.push_back(line);
  return lines;
}

// clang-format off
const CheckCase kCases[] = {
  {"clean",             {}, {}, {}},
  {"unknown_code",      with(kDialog, 13, "XB,1,120,90,1,Hello"), {}, {"D:14:unknown-code"}},
  {"code_blank",        with(kDialog, 13, "LT ,1,120,90,1,Hello"), {}, {"D:14:code-blank"}},
  {"button_lower",      with(kDialog, 15, "BS,60,150,cancel,Cancel"), {}, {"D:16:button-kind"}},
  {"no_ok",             with(kDialog, 14, "BS,10,150,CANCEL,Cancel"), {}, {"D:0:no-ok"}},
  {"no_ds",             with(kDialog, 0, "LT,1,1,1,1,x"), {}, {"D:0:no-ds"}},
  {"ds_zero",           with(kDialog, 0, "DS,1,0,10,200,200,T"), {}, {"D:1:ds-zero"}},
  {"zero_field",        with(kDialog, 13, "LT,1,120,0,1,Hello"), {}, {"D:14:zero-field"}},
  {"number_too_long",   with(kDialog, 13, "LT,1,12000,90,1,Hello"), {}, {"D:14:number-too-long"}},
  {"text_cut",          with(kDialog, 13, "LT,1,120,90,1," + std::string(240, 't')), {}, {"D:14:text-cut"}},
  {"unknown_user_var",  with(kDialog, 11, "UI,1,100,50,first"), {}, {"D:12:unknown-variable"}},
  {"sys_var_in_ui",     with(kDialog, 11, "UI,1,100,50,TIMENOW"), {}, {"D:12:unknown-variable"}},
  {"eb_default_var",    with(kDialog, 1, "EB,1,1,1,100,60,1,SD,FIRST"), {}, {"D:2:unknown-variable"}},
  {"duplicate_item",    with(kDialog, 16, "CB,3,1,40,50,1,Again"), {}, {"D:16:duplicate-item"}},
  {"list_missing",      with(kDialog, 10, "CL,8,1,90,50,40,C:\\NONE.LST"), {}, {"D:11:list-file"}},
  // An unsorted file matters where a result line writes the line at the list box's (sorted) position.
  {"list_unsorted",     with(kDialog, 8, "LB,6,1,70,50,40,C:\\U.LST"), with(kResult, 8, "LB,6,C:\\U.LST"), {"R:9:list-order"},
   "LB writes the file's line at the position chosen there"},
  {"multi_unsorted",    with(kDialog, 9, "LM,7,1,80,50,40,C:\\U.LST"), with(kResult, 9, "LM,7,C:\\U.LST"), {"R:10:list-order"}},
  {"list_unsorted_unread", with(kDialog, 8, "LB,6,1,70,50,40,C:\\U.LST"), with(kResult, 8, "LT,x"), {}},
  {"list_mismatch",     with(kDialog, 8, "LB,6,1,70,50,40,C:\\U.LST"), {}, {"R:9:list-mismatch"}},
  {"long_line",         with(kDialog, 16, "LT,1,1,1,1," + std::string(600, 'l')), {}, {"D:16:long-line", "D:16:text-cut"}},
  {"output_code",       {}, with(kResult, 0, "R, T,C:\\OUT.TXT"), {"R:1:output-code"}},
  // A header that chooses no answers file is how a script that only keeps
  // records is written; above writing lines it is a misspelt code.
  {"output_code_records", {}, {"R,NONE,", "SV,CITY,EB,1", "AV,BALANCE,5"}, {"R:1:output-code"}, "warning: output code \"NONE\""},
  {"output_code_writes", {}, with(kResult, 0, "R,TT,C:\\OUT.TXT"), {"R:1:output-code"},
   "error: output code \"TT\" is none of T, TO, TU, E: no answers file is written (record commands still act), and the writing lines below write nothing"},
  {"tu_folder",         {}, with(kResult, 0, "R,TU,C:\\NOWHERE"), {"R:1:tu-folder"}},
  {"missing_item",      {}, with(kResult, 2, "EB,9"), {"R:3:missing-item"}},
  {"item_kind",         {}, with(kResult, 6, "CB,4,yes,no"), {"R:7:item-kind"}},
  {"radio_run",         with(with(kDialog, 6, "GE"), 7, "RB,5,1,60,50,1,B"), {}, {"R:8:radio-run"}},
  {"sv_user_prefix",    {}, with(kResult, 13, "SV,USERBALANCE,LT,5"), {"R:14:unknown-variable"}},
  {"sv_misspelt",       {}, with(kResult, 13, "SV,CTIY,EB,1"), {"R:14:unknown-variable"}, "(did you mean \"CITY\"?)"},
  {"sv_missing_box",    {}, with(kResult, 13, "SV,CITY,EB,12"), {"R:14:missing-item"}},
  {"av_amount",         {}, with(kResult, 14, "AV,BALANCE,0"), {"R:15:av-amount"}},
  {"av_field",          {}, with(kResult, 14, "AV,USERBALANCE,5"), {"R:15:av-field"}},
  {"count_zero",        {}, with(kResult, 3, "EL,0"), {"R:4:count-zero"}},
  {"chain_missing",     {}, with(kResult, 16, "CN,NOWHERE.DLL,x"), {"R:17:chain-module"}},
  {"delimiter",         {}, with(with(kResult, 1, "LT,\",\""), 3, "LT,\",\""), {"R:3:delimiter", "R:5:delimiter"}},
  {"td_missing",        with(kDialog, 2, "EB,2,1,20,100,60,3,TD,"), {}, {"D:3:missing-field"}},
  {"label_is_mark",     with(kDialog, 3, "CB,3,1,40,50,1,Default"), {}, {"D:4:missing-field"}},
  {"result_var",        {}, with(kResult, 12, "SI,SYSTEMNAM"), {"R:13:unknown-variable"}},
  {"answers_no_drive",  {}, with(kResult, 0, "R,T,OUT.TXT"), {"R:1:no-drive"}},
  {"answers_rooted",    {}, with(kResult, 0, "R,TO,\\OUT.TXT"), {"R:1:no-drive"}},
  {"answers_climbing",  {}, with(kResult, 0, "R,E,..\\..\\OUT.TXT"), {"R:1:no-drive"}},
  {"answers_con",       {}, with(kResult, 0, "R,T,C:\\CON"), {"R:1:device-name"}},
  {"answers_nul",       {}, with(kResult, 0, "R,T,nul.txt"), {"R:1:device-name"}},
  {"answers_in_lpt1",   {}, with(kResult, 0, "R,T,C:\\LPT1\\OUT.TXT"), {"R:1:device-name"}},
  {"answers_com10",     {}, with(kResult, 0, "R,T,C:\\COM10"), {}},
  {"tu_no_drive",       {}, with(kResult, 0, "R,TU,..\\.."), {"R:1:no-drive"}},
  {"tu_device",         {}, with(kResult, 0, "R,TU,C:\\AUX"), {"R:1:device-name"}},
  {"list_no_drive",     with(kDialog, 10, "CL,8,1,90,50,40,U.LST"), {}, {"D:11:no-drive"}},
  {"list_device",       with(kDialog, 10, "CL,8,1,90,50,40,C:\\PRN.LST"), {}, {"D:11:device-name"}},
  {"result_list_device", {}, with(kResult, 9, "LM,7,C:\\con"), {"R:10:device-name", "R:10:list-mismatch"}},
  // Fields left off read as the text written last.
  {"result_rb_two_texts", kRadios, {"R,T,C:\\OUT.TXT", "RB,1,3,friend,list"}, {"R:2:missing-field"},
   "item 3 writes \"list\" when it is checked"},
  {"eb_no_limit_lines",   with(kDialog, 2, "EB,2,1,20,120"), {}, {"D:3:missing-field"}, "120 lines, 1320 units high"},
  {"rb_no_label",         with(kDialog, 5, "RB,4,1,50,50,1"), {}, {"D:6:missing-field"}, "the radio button is labelled \"1\""},
  {"ds_no_title",         with(kDialog, 0, "DS,1,10,10,200,200"), {}, {"D:1:missing-field"},
   "the title (field 7) is left off and repeats the height (field 6), \"200\": the dialog has the caption \"200\""},
  {"lt_no_text",          with(kDialog, 13, "LT,1,120,90,2"), {}, {"D:14:missing-field"}, "the text shows \"2\""},
  {"lt_text_as_lines",    with(kDialog, 13, "LT,1,120,90,Hello"), {}, {"D:14:zero-field"}, "\"Hello\" is no number; is a field left out?"},
  {"result_cb_one_text",  {}, with(kResult, 6, "CB,3,yes"), {"R:7:missing-field"}, "\"yes\" is written whether the box is checked or not"},
  {"result_lt_alone",     {}, with(kResult, 1, "LT"), {"R:2:missing-field"}, "repeats the command code, \"LT\": the line writes \"LT\""},
  {"sv_no_item",          {}, with(kResult, 13, "SV,CITY,EB"), {"R:14:missing-field"}, "the empty text"},
  {"header_no_file",      {}, with(kResult, 0, "R,T"), {"R:1:missing-field"}, "the answers go into the file \"T\""},
  // Blanks around fields.
  {"eb_blanks",           with(kDialog, 1, "EB, 1, 1, 1, 100, 60, 1, UD, FIRST"), {}, {"D:2:field-blank"},
   "\" UD\" has blanks around it and matches none of TD, UD, SD: the box starts empty; write \"UD\""},
  {"bs_blank_kind",       with(kDialog, 14, "BS,10,150, OK,OK"), {}, {"D:15:field-blank", "D:0:no-ok"}},
  {"ui_blank_name",       with(kDialog, 11, "UI,1,100,50, NAME"), {}, {"D:12:unknown-variable"}, "blanks around it"},
  {"sv_blank_source",     {}, with(kResult, 13, "SV,CITY, EB,1"), {"R:14:field-blank"}, "taken as a literal"},
  {"list_blank_name",     with(kDialog, 10, "CL,8,1,90,50,40, C:\\U.LST"), {}, {"D:11:field-blank", "D:11:no-drive", "D:11:list-file"}},
  // The file's bytes.
  {"byte_order_mark",     with(kDialog, 0, "\xEF\xBB\xBF" "DS,1,10,10,200,200,Clean"), {}, {"D:1:byte-order-mark", "D:0:no-ds"},
   "the first field, so its command code \"DS\" matches nothing"},
  {"result_mark_harmless", {}, with(kResult, 0, "\xEF\xBB\xBF" "R,T,C:\\OUT.TXT"), {}},
  {"lone_cr",             with(kDialog, 13, "LT,1,120,90,1,Hello\rLT,1,130,90,1,World"), {}, {"D:14:lone-cr"}, "are read as one"},
  // The chain.
  {"chain_followed",      {}, with(kResult, 16, "CN,BRENVIK.DLL,\"C:\\P2.DLG,C:\\P2.RES\""), {"C:\\P2.DLG:2:unknown-code"}},
  {"chain_each_once",     with(kDialog, 13, "XB,1"), with(kResult, 16, "CN,BRENVIK.DLL,\"C:\\P2.DLG,C:\\P2.RES\""),
   {"D:14:unknown-code", "C:\\P2.DLG:2:unknown-code"}},
  {"chain_unquoted",      {}, with(kResult, 16, "CN,BRENVIK.DLL,C:\\P2.DLG,C:\\P2.RES"), {"R:17:chain-unquoted", "C:\\P2.DLG:2:unknown-code"},
   "put the whole argument line in double quotes: \"C:\\P2.DLG,C:\\P2.RES\""},
  {"chain_script_missing", {}, with(kResult, 16, "CN,BRENVIK.DLL,\"C:\\NONE.DLG,C:\\NONE.RES\""), {"R:17:chain-script"}},
  {"chain_missing_result", {}, with(kResult, 16, "CN,BRENVIK.DLL,\"C:\\P2.DLG,C:\\NONE.RES\""),
   {"C:\\P2.DLG:2:unknown-code", "R:17:chain-script"}},
  {"chain_no_result",     {}, with(kResult, 16, "CN,BRENVIK.DLL,C:\\P2.DLG"), {"R:17:chain-no-result", "C:\\P2.DLG:2:unknown-code"}},
  {"chain_long",          {}, with(kResult, 16, "CN,BRENVIK.DLL,\"C:\\P2.DLG,C:\\P2.RES," + std::string(70, 'x') + "\""),
   {"R:17:chain-argline-long", "C:\\P2.DLG:2:unknown-code"}, "the module reads only its first 85"},
  {"chain_other_module",  {}, with(kResult, 16, "CN,OTHER.DLL,C:\\P2.DLG,C:\\P2.RES"), {}},
  // The answers file of T, TO and E, as for TU.
  {"t_folder_missing",    {}, with(kResult, 0, "R,T,C:\\NOWHERE\\OUT.TXT"), {"R:1:answers-folder"}},
  {"to_unmapped",         {}, with(kResult, 0, "R,TO,E:\\OUT.TXT"), {"R:1:unmapped-drive"}, "give --drive E=DIR"},
  {"e_is_folder",         {}, with(kResult, 0, "R,E,C:\\SUB"), {"R:1:answers-folder"}, "is a folder"},
  {"tu_unmapped",         {}, with(kResult, 0, "R,TU,F:\\ANSWERS"), {"R:1:unmapped-drive"}},
  // AV amounts the command engine does not take.
  {"av_amount_suffix",    {}, with(kResult, 14, "AV,BALANCE,10x"), {"R:15:av-amount"}, "the command engine refuses it; write 10"},
  {"av_amount_word",      {}, with(kResult, 14, "AV,BALANCE,ten"), {"R:15:av-amount"}, "\"ten\" is not a number"},
  // An article before the kind's name.
  {"sv_reads_check_box",  {}, with(kResult, 13, "SV,CITY,EB,3"), {"R:14:item-kind"},
   "SV reads item 3 as an edit box, but the dialog makes it a check box (line 4)"},
};
// clang-format on

// Names the row in test names and failure messages.
void PrintTo(const CheckCase& row, std::ostream* out) { *out << row.id; }

// Maps C: to a scratch folder holding the files the rows name, so that the checker reads files on
// disk under DOS names. Findings are reduced to short labels for comparing, and their full
// messages are kept in `lines`. gtest builds a new fixture for each test, so neither files nor
// messages pass from one row to the next.
class CheckTest : public ::testing::Test {
 protected:
  CheckTest() {
    dos_map_drive('C', folder.path().string());
    // In order only when case is ignored: by bytes, "banana" would come after "Cherry". The clean
    // dialog reads this file in its LB and LM lines and expects no list-order finding.
    folder.write("S.LST", "Apple\r\nbanana\r\nCherry\r\n");
    // Out of order, which the CL line of the clean dialog may use without a finding; the same file
    // in an LB line gives list-order.
    folder.write("U.LST", "Pear\r\nApple\r\n");
    // Only the folder matters: e_is_folder names C:\SUB as its answers file.
    folder.write("SUB/KEEP", "");
    write("P2.DLG", kPage2);
    write("P2.RES", kPage2Result);
    // CN modules are looked up here; the questionnaire module is found by its name.
    folder.write("MODULES/brenvik.so", "");
    // Lets chain_other_module find its module. That row's argument is unquoted and still expects
    // no finding, whereas the same argument for BRENVIK.DLL gives chain-unquoted.
    folder.write("MODULES/other.so", "");
    options.module_folders = {folder.path() / "MODULES"};
  }
  std::vector<std::string> run(const Lines& dialog, const Lines& result) {
    write("D.DLG", dialog);
    write("D.RES", result);
    return labels(ventarw::check::check_scripts("C:\\D.DLG", "C:\\D.RES", options));
  }
  // Returns the labels to compare and, as a side effect, adds each finding's full message to
  // `lines`. It has to run before says(), and a second call adds to the messages of the first
  // unless the test clears them.
  std::vector<std::string> labels(const std::vector<Finding>& findings) {
    std::vector<std::string> got;
    for (const Finding& f : findings) {
      // A finding without a file is about the argument line itself and becomes "A", as in
      // "A:0:argline-long"; a script other than the main pair keeps its DOS name, as in
      // "C:\P2.DLG:2:unknown-code".
      const std::string file = f.file == "C:\\D.DLG"   ? "D"
                               : f.file == "C:\\D.RES" ? "R"
                               : f.file.empty()        ? "A"
                                                       : f.file;
      got.push_back(file + ":" + std::to_string(f.line) + ":" + f.code);
      lines.push_back(ventarw::check::format_finding(f));
    }
    return got;
  }
  // An empty text, as in rows that leave `says` off, holds even when there are no findings;
  // otherwise one message containing the text is enough.
  bool says(const std::string& text) const {
    return text.empty() || std::any_of(lines.begin(), lines.end(),
                                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  void write(const std::string& name, const Lines& lines_) {
    std::string bytes;
    for (const std::string& l : lines_) bytes += l + "\r\n";
    folder.write(name, bytes);
  }

  TempFolder folder;
  ventarw::check::Options options;
  std::vector<std::string> lines;
};

class TrapTest : public CheckTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(TrapTest, ReportsThePlantedTrap) {
  const CheckCase& c = GetParam();
  // The clean row replaces neither script, so it checks the pair that other rows are built on. In
  // count_zero, index 3 of the result script becomes "EL,0" and the one label expected is
  // "R:4:count-zero". Whole lists are compared, so an extra finding fails a row just as a missing
  // one does.
  EXPECT_EQ(run(c.dialog.empty() ? kDialog : c.dialog, c.result.empty() ? kResult : c.result), c.expected)
      << ::testing::PrintToString(lines);
  // Searches the messages gathered by run() above, so it must come after it.
  EXPECT_TRUE(says(c.says)) << "no finding says: " << c.says << "\n" << ::testing::PrintToString(lines);
}

// With the id as suffix a single row can be run by name, such as
// Traps/TrapTest.ReportsThePlantedTrap/count_zero.
INSTANTIATE_TEST_SUITE_P(Traps, TrapTest, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.id); });

// The argument-line form reads the scripts as the module gets them from the
// host: cut to what it asks for, split by the same extractor.
struct ArglineCase {
  const char* id;
  // Measured against the 85 characters the module reads: the long row has 8 + 1 + 8 + 1 + 70 = 88,
  // but the cut falls in the filler after both names, so both scripts are still read.
  std::string argline;
  // In cut_result the dialog's name takes 79 characters and the comma the 80th, which leaves five
  // for "C:\D.". In name_cut the name has 83, so one character, "C", is left for the second name,
  // and the first is itself cut to 80.
  std::vector<std::string> expected;
};

// clang-format off
const ArglineCase kArglineCases[] = {
  {"clean",      "C:\\D.DLG,C:\\D.RES", {}},
  {"quoted",     "\"C:\\D.DLG\",C:\\D.RES", {}},
  {"no_result",  "C:\\D.DLG,", {"A:0:no-result"}},
  {"long",       "C:\\D.DLG,C:\\D.RES," + std::string(70, 'x'), {"A:0:argline-long"}},
  // 85 characters reach the module: the result script's name is cut to "C:\D.".
  {"cut_result", "C:\\" + std::string(76, 'F') + ",C:\\D.RES", {"A:0:argline-long", "C:\\D.:0:no-script"}},
  {"name_cut",   "C:\\" + std::string(80, 'F') + ",C:\\D.RES",
   {"A:0:argline-long", "A:0:field-cut", "C:\\" + std::string(77, 'F') + ":0:no-script", "C:0:no-script"}},
};
// clang-format on

void PrintTo(const ArglineCase& row, std::ostream* out) { *out << row.id; }

class ArglineTest : public CheckTest, public ::testing::WithParamInterface<ArglineCase> {};

TEST_P(ArglineTest, ReadsTheScriptsAsTheModuleDoes) {
  const ArglineCase& c = GetParam();
  write("D.DLG", kDialog);
  // With "C:\" in front this name has 79 characters and fits the name buffer whole, so cut_result
  // finds its dialog and misses only the result script.
  write(std::string(76, 'F'), kDialog);
  write("D.RES", kResult);
  EXPECT_EQ(labels(ventarw::check::check_argument_line(c.argline, options)), c.expected)
      << ::testing::PrintToString(lines);
}

// The two names become one argument line for run: it too is read within
// the module's limit, and each name within its buffer.
TEST_F(CheckTest, TwoNamesAreHeldToTheArgumentLinesLimits) {
  write(std::string(76, 'F'), kDialog);
  write("D.RES", kResult);
  // 79 + 1 + 8 = 88 characters are over the limit of 85, but scripts given as two names are still
  // read under their full names, so no no-script finding follows as it does in cut_result.
  EXPECT_EQ(labels(ventarw::check::check_scripts("C:\\" + std::string(76, 'F'), "C:\\D.RES", options)),
            (std::vector<std::string>{"A:0:argline-long"}))
      << ::testing::PrintToString(lines);
  lines.clear();
  // "C:\" and 78 letters make 81 characters, one more than a name may have. No file of that name
  // is written, hence the no-script finding, which gives the name uncut.
  EXPECT_EQ(
      labels(ventarw::check::check_scripts("C:\\" + std::string(78, 'F'), "C:\\D.RES", options)),
      (std::vector<std::string>{"A:0:argline-long", "A:0:field-cut", "C:\\" + std::string(78, 'F') + ":0:no-script"}))
      << ::testing::PrintToString(lines);
}

INSTANTIATE_TEST_SUITE_P(Arglines, ArglineTest, ::testing::ValuesIn(kArglineCases),
                         [](const auto& row) { return std::string(row.param.id); });

// Each item the builder would make, by the line that makes it: SB makes
// two, DS and a BS of an unknown kind none, a line with a 0 none, and the
// rest of a long line is a line of its own, on the same physical line.
TEST_F(CheckTest, ItemsByTheLineThatMakesThem) {
  write("D.DLG", {"DS,1,10,10,200,200,T", "SB,1,1,50,50", "BS,1,1,ok,OK", "LT,1,1,0,1,zero", "GS",
                  "LT,1,1,9,1," + std::string(488, 'a') + "CB,1,1,1,50,1,Box", "BS,1,1,CANCEL,Cancel"});
  EXPECT_EQ(ventarw::check::dialog_item_lines("C:\\D.DLG"), (std::vector<unsigned>{2, 2, 5, 6, 6, 7}));
  EXPECT_TRUE(ventarw::check::dialog_item_lines("C:\\NONE.DLG").empty());
}

// A finding names its file by the DOS name and by the path an editor opens:
// relative to the current folder beneath it, absolute elsewhere.
TEST_F(CheckTest, FindingsNameTheFileOnThisMachine) {
  write("D.DLG", with(kDialog, 13, "XB,1"));
  write("D.RES", kResult);
  const auto findings = ventarw::check::check_scripts("C:\\D.DLG", "C:\\D.RES", options);
  // Ends the test on a wrong count, since findings[0] is read below.
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].path, (folder.path() / "D.DLG").string());
  {
    // With the scratch folder's parent as the current folder the script lies beneath it, so its
    // path shortens to the scratch folder's own name and D.DLG.
    CurrentFolder here(folder.path().parent_path());
    EXPECT_EQ(ventarw::check::shown_path("C:\\D.DLG"), (folder.path().filename() / "D.DLG").string());
    // The message opens with the path an editor can follow and closes with the DOS name in
    // brackets.
    EXPECT_EQ(
        ventarw::check::format_finding(ventarw::check::check_scripts("C:\\D.DLG", "C:\\D.RES", options)[0]),
        (folder.path().filename() / "D.DLG").string() +
            ":14: warning: unknown command code \"XB\": the line is skipped (did you mean \"EB\"?) [unknown-code] "
            "(C:\\D.DLG)");
  }
  EXPECT_EQ(ventarw::check::shown_path("Q:\\D.DLG"), "");  // an unmapped drive reaches no file
  // A device name reaches no file either, even on a drive that is mapped.
  EXPECT_EQ(ventarw::check::shown_path("C:\\NUL"), "");
}

// A sysop checks page 2 while writing it: one script alone, its kind told
// by its first line or else its name; a result script's items are held
// against no dialog.
TEST_F(CheckTest, OneScriptAloneIsCheckedAsWhatItIs) {
  using ventarw::check::ScriptKind;
  write("D.DLG", with(kDialog, 14, "BS,10,150,CANCEL,Cancel"));
  write("D.RES", with(kResult, 2, "EB,9"));
  write("DIALOG.TXT", kDialog);
  write("RESULT.TXT", kResult);
  write("NONE.TXT", {"R,NONE,", "SV,CITY,LT,x"});
  write("NONE.RES", {"R,NONE,", "SV,CITY,LT,x"});
  EXPECT_EQ(ventarw::check::script_kind_of("C:\\DIALOG.TXT"), ScriptKind::Dialog);
  EXPECT_EQ(ventarw::check::script_kind_of("C:\\RESULT.TXT"), ScriptKind::Result);
  EXPECT_EQ(ventarw::check::script_kind_of("C:\\NONE.RES"), ScriptKind::Result);
  EXPECT_EQ(ventarw::check::script_kind_of("C:\\NONE.TXT"), std::nullopt);
  EXPECT_EQ(ventarw::check::script_kind_of("C:\\MISSING.DLG"), ScriptKind::Dialog);
  EXPECT_EQ(labels(ventarw::check::check_script("C:\\D.DLG", ScriptKind::Dialog, options)),
            (std::vector<std::string>{"D:0:no-ok"}));
  EXPECT_EQ(labels(ventarw::check::check_script("C:\\D.RES", ScriptKind::Result, options)), std::vector<std::string>{});
}

// A script that does not open says where it was looked for, or which
// --drive is missing.
TEST_F(CheckTest, AScriptThatDoesNotOpenNamesTheHostPathOrTheDrive) {
  using ventarw::check::ScriptKind;
  const auto missing = ventarw::check::check_script("C:\\MISSING.DLG", ScriptKind::Dialog, options);
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].message, "the dialog script cannot be opened (" + (folder.path() / "MISSING.DLG").string() +
                                    ": no such file or directory): no dialog is shown");
  const auto unmapped = ventarw::check::check_script("Q:\\A.RES", ScriptKind::Result, options);
  ASSERT_EQ(unmapped.size(), 1u);
  EXPECT_EQ(unmapped[0].message,
            "the result script cannot be opened (its drive Q: is not mapped: give --drive Q=DIR): no answers are "
            "written");
}

// Needs no files and so no fixture: the finding is built by hand with an empty path. The DOS name
// then stands where the path would, and is not repeated in brackets at the end.
TEST(CheckFormat, ReadsLikeACompilerMessage) {
  const Finding f{"C:\\D.DLG", "", 3, ventarw::check::Severity::Error, "no good", "zero-field"};
  EXPECT_EQ(ventarw::check::format_finding(f), "C:\\D.DLG:3: error: no good [zero-field]");
}

}  // namespace
