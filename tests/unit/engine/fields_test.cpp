// Field extraction and numeric fields, the rules every script line follows.
#include "engine_fixture.h"
#include "questionnaire/fields.h"

#include <cstring>

namespace {

// Fields count from 1. Asking past the last field gives the last text stored, so field 9 of "A,B,"
// is "B", not an empty string.
struct FieldCase {
  const char* id;
  const char* line;
  std::int16_t field;
  const char* expected;
};

// clang-format off
const FieldCase kFieldCases[] = {
  {"ds_code",          "DS,1,10,10,200,100,Title",  1, "DS"},
  {"ds_title",         "DS,1,10,10,200,100,Title",  7, "Title"},
  {"beyond_last",      "DS,1,10,10,200,100,Title",  8, "Title"},
  {"empty_between",    "A,B,,C",                    3, ""},
  {"after_empty",      "A,B,,C",                    4, "C"},
  {"final_comma",      "A,B,",                      3, "B"},
  {"beyond_final",     "A,B,",                      9, "B"},
  {"quoted_commas",    "\"a,b\",c",                 1, "a,b"},
  {"after_quoted",     "\"a,b\",c",                 2, "c"},
  {"quote_mid_field",  "xy\"ab\",c",                1, "ab"},
  {"unclosed_quote",   "A,\"b,c",                   2, "b,c"},
  {"stray_after_quote","A,\"b\"cd",                 3, "bcd"},
  {"stray_then_comma", "A,\"b\"cd,e",               3, "e"},
  {"ends_quoted",      "A,\"q\"",                   5, "q"},
  {"blank_kept",       "A, 10",                     2, " 10"},
  {"only_comma",       ",",                         1, ""},
};
// clang-format on

class FieldTest : public EngineTest, public ::testing::WithParamInterface<FieldCase> {};

// start("") is needed even without a script, because object() is the one the slot holds. The
// buffer is one byte larger than the capacity passed, for the closing zero, and its first text
// would show if nothing were written.
TEST_P(FieldTest, ExtractsTheField) {
  const FieldCase& c = GetParam();
  start("");
  char temp[501] = "untouched";
  object().cqparse(c.line, temp, c.field, 500);
  EXPECT_STREQ(temp, c.expected) << "line: " << c.line << " field " << c.field;
}

INSTANTIATE_TEST_SUITE_P(Lines, FieldTest, ::testing::ValuesIn(kFieldCases),
                         [](const auto& row) { return std::string(row.param.id); });

// A caller that reuses a buffer still sees the previous text after an empty line.
TEST_F(EngineTest, EmptyLineLeavesTheBufferUntouched) {
  start("");
  char temp[11] = "kept";
  object().cqparse("", temp, 1, 10);
  EXPECT_STREQ(temp, "kept");
}

TEST_F(EngineTest, FieldLongerThanItsBufferIsCut) {
  start("");
  char temp[5];
  // Leaves no zero in the buffer, so the first comparison holds only if cqparse writes one itself,
  // at index 4.
  std::memset(temp, 'z', sizeof temp);
  object().cqparse("A,123456,\"abcdefgh\"", temp, 2, 4);
  EXPECT_STREQ(temp, "1234");
  object().cqparse("A,123456,\"abcdefgh\"", temp, 3, 4);
  EXPECT_STREQ(temp, "abcd");
}

struct NumberCase {
  const char* text;
  std::int16_t value;
};

// Leading blanks and one sign are accepted, and reading stops at the first character that is not a
// digit, so "- 5" is 0. Only the low 16 bits are kept, as a signed value: 65536 becomes 0 and
// 65535 becomes -1.
TEST(FieldNumber, ReadsAsAtolKeptTo16Bits) {
  // clang-format off
  const NumberCase cases[] = {
    {"0", 0}, {"", 0}, {"abc", 0}, {"65536", 0}, {"65535", -1}, {"12abc", 12},
    {"-5", -5}, {" 10", 10}, {"\t+7", 7}, {"- 5", 0}, {"32768", -32768},
  };
  // clang-format on
  for (const NumberCase& c : cases) EXPECT_EQ(field_number(c.text), c.value) << "text: \"" << c.text << "\"";
}

// 4294967297 is 2^32 + 1 and leaves 1. 65541 stays whole here, where the 16-bit form would give 5.
TEST(FieldNumber, ThirtyTwoBitFormWrapsAndNegates) {
  EXPECT_EQ(field_number32("4294967297"), 1u);
  EXPECT_EQ(field_number32(" -12xyz"), static_cast<std::uint32_t>(-12));
  EXPECT_EQ(field_number32("65541"), 65541u);
}

}  // namespace

namespace {

// The extraction rules as the buffer-writing steps state them, character by
// character: the fast extractor must leave the same bytes in every case.
void reference_extract(const char* input_line, char* temp, std::int16_t get_field, std::size_t capacity) {
  if (input_line[0] == '\0') return;
  std::size_t y = 0;
  std::int16_t parse_field = 1;
  // Set once a closing quote has ended and counted a field, so that the comma after it does not
  // count a second one.
  bool skip_comma = false;
  // At capacity further characters are dropped and only the zero is rewritten, so temp needs
  // capacity + 1 bytes.
  auto store = [&](char c) {
    if (y < capacity) temp[y++] = c;
    temp[y] = '\0';
  };
  for (const char* x = input_line; *x; ++x) {
    if (*x == '"') {
      // A quote discards what the field held so far: xy"ab" gives ab.
      y = 0;
      temp[0] = '\0';
      for (++x; *x && *x != '"'; ++x) store(*x);
      temp[y] = '\0';
      if (parse_field == get_field) return;
      ++parse_field;
      skip_comma = true;
      // With an open quote x is already on the final zero, and the loop's ++x would step past it.
      if (*x == '\0') break;
    } else if (*x == ',' && skip_comma) {
      skip_comma = false;
      // Only the position goes back. In A,"b"cd,e the text is "bcd" until e overwrites it.
      y = 0;
    } else if (*x == ',') {
      // Makes an empty field read as "": at the second comma of A,B,,C y is 0, so the B is
      // cleared.
      temp[y] = '\0';
      y = 0;
      if (parse_field == get_field) return;
      ++parse_field;
    } else {
      store(*x);
    }
  }
}

TEST(FieldExtraction, AgreesWithTheStepByStepRulesOnRandomLines) {
  std::uint32_t seed = 12345;
  // A fixed seed gives the same lines on every run, so a failure can be repeated.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  const char alphabet[] = {'"', ',', 'a', 'b', ' ', '"', ','};
  for (int round = 0; round < 200000; ++round) {
    std::string line(next() % 24, 'x');
    for (char& c : line) c = alphabet[next() % sizeof alphabet];
    // Field 0 matches nothing, so the whole line is read.
    const auto field = static_cast<std::int16_t>(next() % 10);
    const std::size_t capacity = next() % 6;
    // The capacity is at most 5, so with the zero at least two bytes stay as guards.
    char fast[8], slow[8];
    // '?' is not in the alphabet, so a byte that was never written stays recognisable.
    std::memset(fast, '?', sizeof fast);
    std::memset(slow, '?', sizeof slow);
    extract_field(line.c_str(), fast, field, capacity);
    reference_extract(line.c_str(), slow, field, capacity);
    // The same text, and nothing written past the capacity and its zero.
    ASSERT_EQ(std::string(fast, strnlen(fast, sizeof fast)), std::string(slow, strnlen(slow, sizeof slow)))
        << "line: " << line << " field " << field << " capacity " << capacity;
    for (std::size_t i = capacity + 1; i < sizeof fast; ++i) ASSERT_EQ(fast[i], '?') << "line: " << line;
  }
}

}  // namespace
