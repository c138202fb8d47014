// wsprintf: the conversions, flags and widths the module and the host use,
// the Windows 32-bit long, and the 1024-character cut.
#include "platform/winapi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One row of the table. The argument is a signed 32-bit value in every row, even for %lu and %lx,
// so a conversion that took a 64-bit long would read more than was passed.
struct NumberCase {
  const char* id;
  const char* format;
  std::int32_t value;
  const char* text;
};

// The value's bits are read as the conversion asks: -1 under %u gives 4294967295, and %hd keeps
// the low 16 bits of 65535, which are -1. An unknown letter takes no argument: in "%q%d" the q is
// copied and the 1 is still there for %d.
const std::vector<NumberCase> kNumberCases = {
    {"decimal", "%d", -5, "-5"},
    {"integer", "%i", 7, "7"},
    {"width", "%5d|", 42, "   42|"},
    {"left", "%-5d|", 42, "42   |"},
    {"zero_fill_after_sign", "%05d", -42, "-0042"},
    {"precision_digits", "%.3d", 7, "007"},
    {"unsigned", "%u", -1, "4294967295"},
    {"hex_small", "%x", 255, "ff"},
    {"hex_capitals", "%X", 255, "FF"},
    {"hex_prefix", "%#x", 255, "0xff"},
    {"hex_prefix_zero_fill", "%#06x", 255, "0x00ff"},
    {"long_decimal_min", "%ld", INT32_MIN, "-2147483648"},
    {"long_unsigned", "%lu", -1, "4294967295"},
    {"long_hex", "%lx", static_cast<std::int32_t>(0xDEADBEEF), "deadbeef"},
    {"short_decimal", "%hd", 65535, "-1"},
    {"char", "%c", 'A', "A"},
    {"char_width", "%3c|", 'A', "  A|"},
    {"percent", "%%%d%%", 5, "%5%"},
    {"unknown_letter_stands", "%q%d", 1, "q1"},
};

// Names the row in test names and failure messages.
void PrintTo(const NumberCase& row, std::ostream* out) { *out << row.id; }

class NumberCases : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberCases, Formats) {
  const NumberCase& c = GetParam();
  char out[64];
  const int n = wsprintfA(out, c.format, c.value);
  EXPECT_STREQ(out, c.text) << c.format;
  // The result counts the characters without the closing zero.
  EXPECT_EQ(n, static_cast<int>(std::strlen(c.text))) << c.format;
}

INSTANTIATE_TEST_SUITE_P(Platform, NumberCases, ::testing::ValuesIn(kNumberCases),
                         [](const auto& row) { return std::string(row.param.id); });

// Each half is filled to four digits, so 0x409 and 0x4e4 give the eight characters 040904e4.
TEST(Wsprintf, FormatsTheVersionKeys) {
  char key[16];
  EXPECT_EQ(wsprintfA(key, "%04x%04x", 0x409, 0x4e4), 8);
  EXPECT_STREQ(key, "040904e4");
  wsprintfA(key, "%04x%04x", 0x7, 0xFFFF);
  EXPECT_STREQ(key, "0007ffff");
  char path[64];
  wsprintfA(path, "\\StringFileInfo\\%s\\CompanyName", key);
  EXPECT_STREQ(path, "\\StringFileInfo\\0007ffff\\CompanyName");
}

// A width pads and never cuts, while a precision cuts: %.2s takes only "ab" from "abcdef".
TEST(Wsprintf, FormatsStrings) {
  char out[64];
  wsprintfA(out, "[%s][%5s][%-4s][%.2s]", "ab", "ab", "ab", "abcdef");
  EXPECT_STREQ(out, "[ab][   ab][ab  ][ab]");
  wsprintfA(out, "%s", static_cast<const char*>(nullptr));
  EXPECT_STREQ(out, "(null)");
}

// The full text would be 2002 characters. The '<' and 1023 x's fill indexes 0 to 1023 and the zero
// goes to 1024, so index 1025 must still hold the '#' fill.
TEST(Wsprintf, StopsAt1024Characters) {
  std::vector<char> out(1100, '#');
  const std::string text(2000, 'x');
  EXPECT_EQ(wsprintfA(out.data(), "<%s>", text.c_str()), 1024);
  EXPECT_EQ(std::strlen(out.data()), 1024u);
  EXPECT_EQ(out[0], '<');
  EXPECT_EQ(out[1023], 'x');
  EXPECT_EQ(out[1025], '#') << "wrote past the zero";
  EXPECT_EQ(wsprintfA(out.data(), "%2000d", 1), 1024) << "a width past the cut";
}

}  // namespace
