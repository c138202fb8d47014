// Field extraction and numeric fields, the rules every script line follows.
#include "questionnaire/line_fields.h"
#include "engine_fixture.h"

#include <cstring>

namespace {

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

TEST_P(FieldTest, ExtractsTheField) {
  const FieldCase& c = GetParam();
  start("");
  char temp[501] = "untouched";
  object().cqparse(c.line, temp, c.field, 500);
  EXPECT_STREQ(temp, c.expected) << "line: " << c.line << " field " << c.field;
}

INSTANTIATE_TEST_SUITE_P(Lines, FieldTest, ::testing::ValuesIn(kFieldCases),
                         [](const auto& row) { return std::string(row.param.id); });

TEST_F(EngineTest, EmptyLineLeavesTheBufferUntouched) {
  start("");
  char temp[11] = "kept";
  object().cqparse("", temp, 1, 10);
  EXPECT_STREQ(temp, "kept");
}

TEST_F(EngineTest, FieldLongerThanItsBufferIsCut) {
  start("");
  char temp[5];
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

TEST(FieldNumber, ReadsAsAtolKeptTo16Bits) {
  // clang-format off
  const NumberCase cases[] = {
    {"0", 0}, {"", 0}, {"abc", 0}, {"65536", 0}, {"65535", -1}, {"12abc", 12},
    {"-5", -5}, {" 10", 10}, {"\t+7", 7}, {"- 5", 0}, {"32768", -32768},
  };
  // clang-format on
  for (const NumberCase& c : cases) {
    EXPECT_EQ(field_number(c.text), c.value) << "text: \"" << c.text << "\"";
    EXPECT_EQ(field_number(c.text, std::strlen(c.text)), c.value) << "counted text: \"" << c.text << "\"";
  }
}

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
  bool skip_comma = false;
  auto store = [&](char c) {
    if (y < capacity) temp[y++] = c;
    temp[y] = '\0';
  };
  for (const char* x = input_line; *x; ++x) {
    if (*x == '"') {
      y = 0;
      temp[0] = '\0';
      for (++x; *x && *x != '"'; ++x) store(*x);
      temp[y] = '\0';
      if (parse_field == get_field) return;
      ++parse_field;
      skip_comma = true;
      if (*x == '\0') break;
    } else if (*x == ',' && skip_comma) {
      skip_comma = false;
      y = 0;
    } else if (*x == ',') {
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
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  const char alphabet[] = {'"', ',', 'a', 'b', ' ', '"', ','};
  for (int round = 0; round < 200000; ++round) {
    std::string line(next() % 24, 'x');
    for (char& c : line) c = alphabet[next() % sizeof alphabet];
    const auto field = static_cast<std::int16_t>(next() % 10);
    const std::size_t capacity = next() % 6;
    char fast[8], slow[8];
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

namespace {

// One line indexed once, every field taken from it as copy, as a number and
// as a keyword, against the step-by-step rules on the whole line each time.
void expect_fields_as_rules(const std::string& line, const std::string& what) {
  LineFields fields;
  fields.index(line.c_str());
  // The same line as a view whose next byte is a line end, as the reader gives it.
  const std::string framed = line + "\r\n";
  LineFields viewed;
  viewed.index(std::string_view(framed.data(), line.size()));
  // And as a view into a padded chunk, where what follows the line is
  // read in whole blocks: commas and quotes there belong to no field.
  const std::string chunk = line + "\r\n,\",\"ab,\"\",,x,,\",,,,,,\"";
  LineFields padded;
  padded.index(std::string_view(chunk.data(), line.size()), true);
  // And followed by a digit: a number at the line's end stops there.
  const std::string digit_after = line + "7";
  LineFields before_digit;
  before_digit.index(std::string_view(digit_after.data(), line.size()));
  for (std::int16_t field = -1; field <= 45; ++field)
    for (const std::size_t capacity :
         {std::size_t{0}, std::size_t{2}, std::size_t{4}, std::size_t{10}, std::size_t{500}}) {
      std::string slow(capacity + 1, '?'), fast(capacity + 1, '?'), view(capacity + 1, '?');
      reference_extract(line.c_str(), slow.data(), field, capacity);
      fields.copy(field, fast.data(), capacity);
      viewed.copy(field, view.data(), capacity);
      const std::string text(slow.c_str());
      ASSERT_EQ(std::string(fast.c_str()), text) << what << ": field " << field << ", capacity " << capacity;
      ASSERT_EQ(std::string(view.c_str()), text) << what << " (view): field " << field << ", capacity " << capacity;
      std::string in_chunk(capacity + 1, '?');
      padded.copy(field, in_chunk.data(), capacity);
      ASSERT_EQ(std::string(in_chunk.c_str()), text)
          << what << " (padded): field " << field << ", capacity " << capacity;
      if (line.empty()) continue;
      ASSERT_EQ(fields.number(field, capacity), field_number(text.c_str())) << what << ": field " << field;
      ASSERT_EQ(padded.number(field, capacity), field_number(text.c_str())) << what << " (padded): field " << field;
      ASSERT_EQ(before_digit.number(field, capacity), field_number(text.c_str()))
          << what << " (before a digit): field " << field << ", capacity " << capacity;
      ASSERT_EQ(padded.key(field, capacity, true), viewed.key(field, capacity, true))
          << what << " (padded): field " << field << ", capacity " << capacity;
      std::string upper = text;
      upper_ascii(upper.data());
      const std::uint64_t expected = text.empty() || text.size() > 8 ? 0 : word_key(upper);
      ASSERT_EQ(viewed.key(field, capacity, true), expected)
          << what << ": field " << field << ", capacity " << capacity;
      ASSERT_EQ(fields.key(field, capacity, false), text.empty() || text.size() > 8 ? 0 : word_key(text))
          << what << ": field " << field;
    }
  for (const std::size_t capacity : {std::size_t{1}, std::size_t{2}, std::size_t{10}}) {
    const std::size_t slot = letter_pair(fields.key(1, capacity, true));
    ASSERT_EQ(fields.code_slot(capacity), slot) << what << ": code, capacity " << capacity;
    ASSERT_EQ(viewed.code_slot(capacity), slot) << what << " (view): code, capacity " << capacity;
    ASSERT_EQ(padded.code_slot(capacity), slot) << what << " (padded): code, capacity " << capacity;
  }
}

// Lines at the limits a script line reaches: 499 characters, 40 fields and
// more, a field longer than any buffer, quotes left open, and lines with and
// without quotes across the 16-byte blocks the splitter works in.
TEST(FieldExtraction, EveryWayOfTakingAFieldAgreesWithTheRules) {
  struct LineCase {
    const char* id;
    std::string line;
  };
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += (i ? "," : "") + std::to_string(i * 37 % 1000);
  const LineCase cases[] = {
      {"empty", ""},
      {"full_length_unquoted", "LT,1,2,3,4," + std::string(488, 'w')},
      {"full_length_quoted", "LT,1,2,3,4,\"" + std::string(486, 'q') + "\""},
      {"forty_fields", forty},
      {"forty_fields_final_comma", forty + ","},
      {"only_commas", std::string(499, ',')},
      {"over_long_number", "EB,123456789,-0042,+7,\t 12,1x,65536"},
      {"quote_in_second_block", "CB,3,1,1,60,2,some text here,\"de,fault\"tail"},
      {"quote_at_block_edge", std::string(15, 'a') + "\"" + std::string(20, 'b') + "\",c,d"},
      {"open_quote", "LT,1,1,1,1,\"never, closed"},
      {"ends_in_quote", "LT,1,\""},
      {"stray_and_quotes", "\"a\"b\"c\"d,\"e\"f"},
      {"lower_codes", "td,Ud,sd,default,DeFaUlT,ok,CANCEL,defaults"},
      {"control_bytes", "LT,a\rb,c\nd,\x7f\x80\xff,end"},
      // Lines split 64 bytes at a time: commas and quotes on either side of
      // each 64-byte edge, and lines ending just before, at and after it.
      {"comma_last_of_word", std::string(63, 'a') + ",b"},
      {"comma_first_of_next_word", std::string(64, 'a') + ",b,"},
      {"length_63", "LT," + std::string(60, 'c')},
      {"length_64", "LT," + std::string(60, 'c') + ","},
      {"length_65", "LT," + std::string(59, 'c') + ",12"},
      {"length_128_final_comma", std::string(127, 'd') + ","},
      {"quote_last_of_word", std::string(63, 'e') + "\"f,g\",h"},
      {"quote_first_of_next_word", std::string(64, 'e') + "\"f,g\",h"},
      // One-block lines, split without a call: one byte, and 16 and 17 bytes.
      {"one_byte", "E"},
      {"one_comma", ","},
      {"length_16_comma_last", "EL,1" + std::string(11, 'x') + ","},
      {"length_16_quote_last", "LT," + std::string(12, 'x') + "\""},
      {"length_17", "SC,1" + std::string(12, 'x') + ",5"},
      {"numbers_to_the_line_end", "EB,12,345,6789,12345"},
      {"numbers_after_blanks_and_signs", "SB, 12,+3,-4,1 2,\t5,,-"},
      {"empty_fields_across_words", std::string(62, ',') + "1,,2" + std::string(64, ',')},
  };
  for (const LineCase& c : cases) expect_fields_as_rules(c.line, c.id);
}

// The command code of field 1, from its two bytes, against the packed key:
// every byte pair that bit 5 could mistake for letters, quoted codes and
// codes cut to the capacity.
TEST(FieldExtraction, CommandCodeSlotIsTheKeysSlot) {
  struct CodeCase {
    const char* id;
    std::string line;
    std::size_t slot;  // kLetterPairs for none
  };
  const auto at = [](char a, char b) {
    return static_cast<std::size_t>(a - 'A') * 26 + static_cast<std::size_t>(b - 'A');
  };
  const CodeCase cases[] = {
      {"upper", "LT,1,2", at('L', 'T')},
      {"lower", "lt,1,2", at('L', 'T')},
      {"mixed", "eB", at('E', 'B')},
      {"first_and_last_letters", "AZ,", at('A', 'Z')},
      {"at_sign_and_backtick", "@A,1", kLetterPairs},
      {"brackets", "[b,1", kLetterPairs},
      {"brace", "L{,1", kLetterPairs},
      {"accented", "\xc1\xe2,1", kLetterPairs},
      {"digits", "12,1", kLetterPairs},
      {"three_letters", "LTX,1", kLetterPairs},
      {"one_letter", "L,1", kLetterPairs},
      {"quoted", "\"lt\",1", at('L', 'T')},
      {"quoted_then_stray", "\"L\"t,1", kLetterPairs},  // field 1 is what the quotes hold
      {"blank_field", ",LT", kLetterPairs},
  };
  for (const CodeCase& c : cases) {
    expect_fields_as_rules(c.line, c.id);
    LineFields fields;
    fields.index(c.line.c_str());
    EXPECT_EQ(fields.code_slot(10), c.slot) << c.id << ": " << c.line;
  }
}

TEST(FieldExtraction, RandomLongLinesAgreeWithTheRules) {
  std::uint32_t seed = 777;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  const char alphabet[] = {'"', ',', 'a', 'B', ' ', '1', '-', ',', ','};
  for (int round = 0; round < 400; ++round) {
    std::string line(next() % 520, 'x');
    // Every other line has no quote at all, as most script lines have none.
    for (char& c : line)
      c = round % 2 ? alphabet[next() % sizeof alphabet] : alphabet[1 + next() % (sizeof alphabet - 1)];
    expect_fields_as_rules(line, "round " + std::to_string(round) + ": " + line);
  }
}

}  // namespace
