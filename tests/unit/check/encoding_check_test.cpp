// The checker's code page warnings: a byte that is no text of CODEPAGE, and
// UTF-8 text under a single-byte code page, each named by file and line; a
// list file is checked once however many items it fills.
#include "emulator/check/check.h"
#include "platform/dos_path.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

namespace {

using ventarw::CodePage;
using ventarw::check::Finding;

// Columns: id, code page, a static text's bytes in the dialog script (line
// 2), the list file's second entry (line 2), a label of the result script
// (line 2), the findings as "file:line:code", a part of the first message.
struct EncodingCase {
  const char* id;
  const char* page;
  std::string static_text;
  std::string entry;
  std::string label;
  std::vector<std::string> expected;
  std::string message;
};

// clang-format off
const EncodingCase kCases[] = {
  {"1252 clean",           "1252",  "Caf\xE9",     "Troms\xF8",     "Caf\xE9:",     {}, ""},
  {"1252 undefined 81",    "1252",  "a\x81",       "b",             "c",            {"D:2:code-page"}, "byte 0x81 at column 16 is not text of code page 1252"},
  {"1252 undefined 8D",    "1252",  "a",           "\x8D",          "c",            {"L:2:code-page"}, "byte 0x8D at column 1"},
  {"1252 undefined 8F",    "1252",  "a",           "b",             "\x8F",         {"R:2:code-page"}, "byte 0x8F at column 4"},
  {"1252 undefined 90 9D", "1252",  "\x90",        "\x9D",          "c",            {"D:2:code-page", "L:2:code-page"}, "byte 0x90"},
  {"UTF-8 under 1252",     "1252",  "Caf\xC3\xA9", "b",             "c",            {"D:2:utf-8-text"},
   "the line looks like UTF-8: the bytes C3 A9 read as \"\xC3\xA9\" in UTF-8 but show as \"\xC3\x83\xC2\xA9\" in code page 1252"},
  {"UTF-8 list under 1252", "1252", "a",           "Troms\xC3\xB8", "c",            {"L:2:utf-8-text"}, "C3 B8"},
  {"UTF-8 clean",          "UTF-8", "Caf\xC3\xA9", "Troms\xC3\xB8", "Caf\xC3\xA9:", {}, ""},
  {"1252 under UTF-8",     "UTF-8", "Caf\xE9",     "Troms\xF8",     "Caf\xE9:",
   {"D:2:code-page", "L:2:code-page", "R:2:code-page"}, "byte 0xE9 at column 18 is not text of UTF-8"},
  {"437 holds every byte", "437",   "a\x81",       "\x8D",          "\x8F",         {}, ""},
};
// clang-format on

void PrintTo(const EncodingCase& row, std::ostream* out) { *out << row.id; }

class EncodingCheck : public ::testing::TestWithParam<EncodingCase> {
 protected:
  EncodingCheck() { dos_map_drive('C', folder.path().string()); }
  TempFolder folder;
};

TEST_P(EncodingCheck, NamesTheLineWhoseBytesAreNotTextOfTheCodePage) {
  const EncodingCase& c = GetParam();
  // Two lists fill from the same file: it is checked once.
  folder.write("D.DLG", "DS,1,10,10,200,200,T\r\nLT,1,120,90,1," + c.static_text +
                            "\r\nLB,1,1,70,50,40,C:\\E.LST\r\nLB,2,1,20,50,40,C:\\E.LST\r\nBS,10,150,OK,OK\r\n");
  folder.write("E.LST", "Apple\r\n" + c.entry + "\r\n");
  folder.write("D.RES", "R,T,C:\\OUT.TXT\r\nLT," + c.label + "\r\nLB,1,C:\\E.LST\r\nLB,2,C:\\E.LST\r\nEL,1\r\n");
  ventarw::check::Options options;
  options.code_page = CodePage::named(c.page);
  std::vector<std::string> got, lines;
  for (const Finding& f : ventarw::check::check_scripts("C:\\D.DLG", "C:\\D.RES", options)) {
    lines.push_back(ventarw::check::format_finding(f));
    if (f.code != "code-page" && f.code != "utf-8-text") continue;  // list order and the like are not ours
    got.push_back((f.file == "C:\\D.DLG"   ? "D:"
                   : f.file == "C:\\D.RES" ? "R:"
                                           : "L:") +
                  std::to_string(f.line) + ":" + f.code);
    if (got.size() == 1) {
      EXPECT_NE(f.message.find(c.message), std::string::npos) << f.message;
    }
  }
  EXPECT_EQ(got, c.expected) << ::testing::PrintToString(lines);
}

INSTANTIATE_TEST_SUITE_P(Bytes, EncodingCheck, ::testing::ValuesIn(kCases), [](const auto& row) {
  std::string name = row.param.id;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
});

}  // namespace
