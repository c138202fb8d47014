// The CSV field of an export: quoted where RFC 4180 wants it, and a cell a
// spreadsheet would take for a formula led by a single quote, in quotes.
#include "emulator/core/answer_export.h"

#include <gtest/gtest.h>

namespace {

struct FieldCase {
  const char* text;
  const char* field;
};
constexpr FieldCase kFields[] = {
    // clang-format off
    {"plain",              "plain"},
    {"",                   ""},
    {"a,b",                "\"a,b\""},
    {"say \"hi\"",         "\"say \"\"hi\"\"\""},
    {"one\r\ntwo",         "\"one\r\ntwo\""},
    {"=1+1",               "\"'=1+1\""},
    {"=cmd|' /C calc'!A0", "\"'=cmd|' /C calc'!A0\""},
    {"+1",                 "\"'+1\""},
    {"-1",                 "\"'-1\""},
    {"@SUM(1+1)",          "\"'@SUM(1+1)\""},
    {"\tx",                "\"'\tx\""},
    {"\rx",                "\"'\rx\""},
    {"=\"a\",b",           "\"'=\"\"a\"\",b\""},
    {"a=1",                "a=1"},
    {" =1",                " =1"},
    // clang-format on
};

TEST(CsvField, QuotesWhereNeededAndMakesFormulasInert) {
  for (const FieldCase& c : kFields) EXPECT_EQ(ventarw::csv_field(c.text), c.field) << c.text;
}

}  // namespace
