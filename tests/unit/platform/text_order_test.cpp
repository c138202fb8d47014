// lstrcmpi's order: one table of cases that the stand-in and, in the Windows
// build, the system's own call must both give; and there our order beside
// the system's over every pair of characters and over random texts.
#include "platform/text_order.h"
#include "platform/winapi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

struct CompareCase {
  const char* id;
  const char* a;
  const char* b;
  int sign;
};

// Columns: id, first text, second text, the sign of lstrcmpi(first, second).
const std::vector<CompareCase> kCompareCases = {
    {"equal_ignoring_case", "Brenvik Software", "BRENVIK SOFTWARE", 0},
    {"empty_texts", "", "", 0},
    {"prefix_first", "abc", "abcd", -1},
    {"letters_by_alphabet", "apple", "Banana", -1},
    {"underscore_before_letters", "_x", "Ax", -1},
    {"bracket_before_letters", "[", "a", -1},
    {"digits_before_letters", "9", "a", -1},
    {"accented_capital_equal", "caf\xe9", "CAF\xc9", 0},
    {"accent_after_plain_letter", "cafe", "caf\xe9", -1},
    {"accent_weighs_less_than_letters",
     "caf\xe9"
     "a",
     "cafeb", -1},
    {"hyphen_weighs_last", "co-op", "coop", 1},
    {"hyphen_passed_over_first", "co-op", "cop", -1},
    {"apostrophe_passed_over_first", "it's", "its", 1},
    {"hyphen_nearer_front_weighs_more", "-ab", "a-b", 1},
    {"punctuation_before_digits", "#1", "01", -1},
    {"sharp_s_as_ss",
     "stra\xdf"
     "e",
     "STRASSE", 0},
    {"ae_ligature_as_ae", "\xe6on", "aeon", 0},
    {"superscript_after_digit", "2", "\xb2", -1},
    {"euro_before_letters", "\x80", "z", -1},
    {"soft_hyphen_ignored", "ab",
     "a\xad"
     "b",
     0},
    {"control_character_weighs_last", "ab",
     "a\x01"
     "b",
     -1},
    {"y_diaeresis_capital", "\xff", "\x9f", 0},
    {"differs_in_eighth_byte_by_case", "abcdefgh", "abcdefgH", 0},
    {"differs_past_eight_bytes", "abcdefghijklmnopq", "abcdefghijklmnopr", -1},
    {"case_differs_before_a_later_letter", "abcdefghiJklmnopa", "abcdefghijklmnopb", -1},
    {"shorter_after_long_prefix", "abcdefghijklmnop", "abcdefghijklmnopq", -1},
    {"hyphen_after_long_prefix", "abcdefghijco-op", "abcdefghijcoop", 1},
    {"accent_after_long_prefix", "abcdefghijcafe", "abcdefghijcaf\xe9", -1},
    {"ignored_after_long_prefix", "abcdefghijab",
     "abcdefghija\xad"
     "b",
     0},
    {"letter_against_special_after_prefix", "abcdefghij'b", "abcdefghija", 1},
    {"longer_goes_on_with_a_letter", "abcdefghijk", "abcdefghij", 1},
    {"longer_goes_on_with_ignored_only", "abcdefghij", "abcdefghij\xad", 0},
    {"longer_goes_on_with_a_hyphen", "ab", "ab-", -1},
    {"longer_goes_on_with_a_control", "ab\x01", "ab", 1},
};

void PrintTo(const CompareCase& row, std::ostream* out) { *out << row.id; }

class TextOrderCases : public ::testing::TestWithParam<CompareCase> {};

int sign_of(int value) { return (value > 0) - (value < 0); }

// compare_text_1252_padded over copies of the texts followed by seven bytes
// that would change the order if they were taken for the texts' own.
int padded_order(const std::string& a, const std::string& b) {
  const std::string x = a +
                        "\x01zA-\xe9"
                        "9a",
                    y = b + "a9\xe9-Az\x01";
  return compare_text_1252_padded(std::string_view(x.data(), a.size()), std::string_view(y.data(), b.size()));
}

TEST_P(TextOrderCases, LstrcmpiOrdersBothWays) {
  const CompareCase& c = GetParam();
  EXPECT_EQ(sign_of(lstrcmpiA(c.a, c.b)), c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
  EXPECT_EQ(sign_of(lstrcmpiA(c.b, c.a)), -c.sign) << '"' << c.b << "\" vs \"" << c.a << '"';
  EXPECT_EQ(sign_of(compare_text_1252(c.a, c.b)), c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
  EXPECT_EQ(sign_of(padded_order(c.a, c.b)), c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
}

INSTANTIATE_TEST_SUITE_P(Platform, TextOrderCases, ::testing::ValuesIn(kCompareCases),
                         [](const auto& row) { return std::string(row.param.id); });

TEST(TextOrder, NullSortsFirst) {
  EXPECT_LT(lstrcmpiA(nullptr, ""), 0);
  EXPECT_GT(lstrcmpiA("", nullptr), 0);
}

std::string hex(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : text) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
    out += ' ';
  }
  return out;
}

// Bytes both texts start with, however many, leave the order as the rest
// gives it (and on Windows as the system gives it), taken with or without
// readable bytes past the texts; the texts differ at every place around the
// eight-byte steps the common start is found in.
TEST(TextOrder, ACommonStartLeavesTheOrderOfTheRest) {
  const std::string alphabet =
      "aAbeE\xe9\xc9\xe6\xdfs-'\x01\xad \xb2"
      "2_,";
  std::mt19937 random(8);
  std::uniform_int_distribution<std::size_t> length(0, 4), start(0, 40), pick(0, alphabet.size() - 1);
  for (int i = 0; i < 20000; ++i) {
    std::string common, x, y;
    for (std::size_t n = start(random); n > 0; --n) common += alphabet[pick(random)];
    for (std::size_t n = length(random); n > 0; --n) x += alphabet[pick(random)];
    for (std::size_t n = length(random); n > 0; --n) y += alphabet[pick(random)];
    const int want = sign_of(compare_text_1252(x, y));
    ASSERT_EQ(sign_of(compare_text_1252(common + x, common + y)), want) << hex(common + x) << "vs " << hex(common + y);
    ASSERT_EQ(sign_of(compare_text_1252(common + y, common + x)), -want) << hex(common + y) << "vs " << hex(common + x);
    ASSERT_EQ(sign_of(padded_order(common + x, common + y)), want) << hex(common + x) << "vs " << hex(common + y);
    ASSERT_EQ(sign_of(padded_order(common + y, common + x)), -want) << hex(common + y) << "vs " << hex(common + x);
#ifdef _WIN32
    ASSERT_EQ(sign_of(lstrcmpiA((common + x).c_str(), (common + y).c_str())), want)
        << hex(common + x) << "vs " << hex(common + y);
#endif
  }
}

#ifdef _WIN32
// The system's order is the oracle: every pair of characters, alone and
// between letters, then random texts made of the characters that weigh
// differently (letters, accents, expansions, specials, ignored ones).
TEST(TextOrder, IsTheSystemsOrder) {
  ASSERT_EQ(GetACP(), 1252u) << "the tests run under code page 1252";
  std::vector<std::string> texts;
  for (int a = 1; a < 256; ++a) {
    for (int b = 1; b < 256; ++b) {
      const std::string x(1, static_cast<char>(a)), y(1, static_cast<char>(b));
      ASSERT_EQ(sign_of(compare_text_1252(x.c_str(), y.c_str())), sign_of(lstrcmpiA(x.c_str(), y.c_str())))
          << hex(x) << "vs " << hex(y);
      const std::string p = "k" + x + "m", q = "k" + y + "m";
      ASSERT_EQ(sign_of(compare_text_1252(p.c_str(), q.c_str())), sign_of(lstrcmpiA(p.c_str(), q.c_str())))
          << hex(p) << "vs " << hex(q);
    }
  }
  const std::string alphabet =
      "aAeE\xe9\xc9\xe8\xe6\xc6\xdfs-'\x01\x7f\xad \xaa\xb2"
      "2o\x9c\x8c_,";
  std::mt19937 random(1252);
  std::uniform_int_distribution<std::size_t> length(0, 6), pick(0, alphabet.size() - 1);
  for (int i = 0; i < 200000; ++i) {
    std::string x, y;
    for (std::size_t n = length(random); n > 0; --n) x += alphabet[pick(random)];
    for (std::size_t n = length(random); n > 0; --n) y += alphabet[pick(random)];
    ASSERT_EQ(sign_of(compare_text_1252(x.c_str(), y.c_str())), sign_of(lstrcmpiA(x.c_str(), y.c_str())))
        << hex(x) << "vs " << hex(y);
  }
}
#endif

}  // namespace
