// The script checker: every check trips on a fixture made for it and stays
// quiet on the clean scripts, and the examples check clean.
#include "emulator/check/check.h"
#include "platform/dos_path.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

namespace {

using Lines = std::vector<std::string>;
using ventarw::check::Finding;

// A dialog with every answerable kind, and a result script reading each.
const Lines kDialog = {
    "DS,1,10,10,200,200,Clean",    "EB,1,1,1,100,60,1,UD,FIRST", "EB,2,1,20,100,60,3",
    "CB,3,1,40,50,1,Box",          "GS",                         "RB,4,1,50,50,1,A",
    "RB,5,1,60,50,1,B",            "GE",                         "LB,6,1,70,50,40,C:\\S.LST",
    "LM,7,1,80,50,40,C:\\S.LST",   "CL,8,1,90,50,40,C:\\U.LST",  "UI,1,100,50,NAME",
    "SI,1,110,50,TODAYSDATE",      "LT,1,120,90,1,Hello",        "BS,10,150,OK,OK",
};
const Lines kResult = {
    "R,T,C:\\OUT.TXT", "LT,Name: ", "EB,1", "EL,1", "EB,2", "EL,1", "CB,3,yes,no", "RB,4,2,a,b", "LB,6,C:\\S.LST",
    "LM,7,C:\\S.LST",  "CL,8",      "UI,ID", "SI,SYSTEMNAME", "SV,CITY,EB,1", "AV,BALANCE,5", "EL,1",
};

struct CheckCase {
  const char* id;
  Lines dialog;  // empty: the clean dialog
  Lines result;  // empty: the clean result script
  std::vector<std::string> expected;  // "D:line:code" or "R:line:code"
};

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
  {"list_unsorted",     with(kDialog, 8, "LB,6,1,70,50,40,C:\\U.LST"), {}, {"D:9:list-order", "R:9:list-mismatch"}},
  {"long_line",         with(kDialog, 16, "LT,1,1,1,1," + std::string(600, 'l')), {}, {"D:16:long-line", "D:16:text-cut"}},
  {"output_code",       {}, with(kResult, 0, "R, T,C:\\OUT.TXT"), {"R:1:output-code"}},
  {"tu_folder",         {}, with(kResult, 0, "R,TU,C:\\NOWHERE"), {"R:1:tu-folder"}},
  {"missing_item",      {}, with(kResult, 2, "EB,9"), {"R:3:missing-item"}},
  {"item_kind",         {}, with(kResult, 6, "CB,4,yes,no"), {"R:7:item-kind"}},
  {"radio_run",         with(with(kDialog, 6, "GE"), 7, "RB,5,1,60,50,1,B"), {}, {"R:8:radio-run"}},
  {"sv_user_prefix",    {}, with(kResult, 13, "SV,USERBALANCE,LT,5"), {"R:14:unknown-variable"}},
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
};
// clang-format on

// Names the row in test names and failure messages.
void PrintTo(const CheckCase& row, std::ostream* out) { *out << row.id; }

class CheckTest : public ::testing::TestWithParam<CheckCase> {
 protected:
  CheckTest() {
    dos_map_drive('C', folder.path().string());
    folder.write("S.LST", "Apple\r\nbanana\r\nCherry\r\n");
    folder.write("U.LST", "Pear\r\nApple\r\n");
  }
  std::vector<std::string> run(const Lines& dialog, const Lines& result) {
    write("D.DLG", dialog);
    write("D.RES", result);
    std::vector<std::string> got;
    for (const Finding& f : ventarw::check::check_scripts("C:\\D.DLG", "C:\\D.RES", {})) {
      got.push_back(std::string(f.file == "C:\\D.DLG" ? "D" : "R") + ":" + std::to_string(f.line) + ":" + f.code);
      lines.push_back(ventarw::check::format_finding(f));
    }
    return got;
  }
  void write(const std::string& name, const Lines& lines_) {
    std::string bytes;
    for (const std::string& l : lines_) bytes += l + "\r\n";
    folder.write(name, bytes);
  }

  TempFolder folder;
  std::vector<std::string> lines;
};

TEST_P(CheckTest, ReportsThePlantedTrap) {
  const CheckCase& c = GetParam();
  EXPECT_EQ(run(c.dialog.empty() ? kDialog : c.dialog, c.result.empty() ? kResult : c.result), c.expected)
      << ::testing::PrintToString(lines);
}

INSTANTIATE_TEST_SUITE_P(Traps, CheckTest, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.id); });

TEST(CheckFormat, ReadsLikeACompilerMessage) {
  const Finding f{"C:\\D.DLG", "", 3, ventarw::check::Severity::Error, "no good", "zero-field"};
  EXPECT_EQ(ventarw::check::format_finding(f), "C:\\D.DLG:3: error: no good [zero-field]");
}

}  // namespace
