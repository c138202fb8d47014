// The board's code page: every code page of the table round-trips its own
// text, refuses a character it lacks by name, cuts only at a character
// boundary and finds the bytes that are not its text. The same tests run in
// the Windows build, where the system's services convert instead of iconv.
#include "emulator/core/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using ventarw::CodePage;
using ventarw::CodePageError;

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Columns: code page, a text it holds (UTF-8), that text's bytes in it, a
// character it lacks and the message refusing it.
struct RoundTrip {
  const char* page;
  std::string text;
  std::string bytes;
  std::string lacking;
  std::string refusal;
};
const RoundTrip kRoundTrips[] = {
    // clang-format off
    {"437",   "caf\u00e9 \u00dcn\u00df",       "caf\x82 \x9an\xe1",           "\u00f8", "\"\u00f8\" (U+00F8) is not in code page 437"},
    {"850",   "Troms\u00f8 caf\u00e9",         "Troms\x9b caf\x82",           "\u20ac", "\"\u20ac\" (U+20AC) is not in code page 850"},
    {"852",   "\u0141\u00f3d\u017a \u0151",   "\x9d\xa2" "d\xab \x8b",       "\u20ac", "\"\u20ac\" (U+20AC) is not in code page 852"},
    {"860",   "a\u00e7\u00e3o",               "a\x87\x84o",                  "\u20ac", "\"\u20ac\" (U+20AC) is not in code page 860"},
    {"863",   "Qu\u00e9bec",                  "Qu\x82" "bec",                "\u20ac", "\"\u20ac\" (U+20AC) is not in code page 863"},
    {"865",   "Troms\u00f8 caf\u00e9",         "Troms\x9b caf\x82",           "\u20ac", "\"\u20ac\" (U+20AC) is not in code page 865"},
    {"866",   "\u041f\u0440\u0438\u0432\u0435\u0442", "\x8f\xe0\xa8\xa2\xa5\xe2", "\u00e9", "\"\u00e9\" (U+00E9) is not in code page 866"},
    {"1250",  "\u0141\u00f3d\u017a \u0151",   "\xa3\xf3" "d\x9f \xf5",       "\u00f8", "\"\u00f8\" (U+00F8) is not in code page 1250"},
    {"1251",  "\u0416\u0451\u043b\u0442\u044b\u0439", "\xc6\xb8\xeb\xf2\xfb\xe9", "\u00e9", "\"\u00e9\" (U+00E9) is not in code page 1251"},
    {"1252",  "Troms\u00f8 caf\u00e9 \u20ac", "Troms\xf8 caf\xe9 \x80",      "\u0151", "\"\u0151\" (U+0151) is not in code page 1252"},
    {"UTF-8", "Troms\u00f8 \U0001F600",      "Troms\xc3\xb8 \xf0\x9f\x98\x80", "",     ""},
    // clang-format on
};

TEST(CodePage, EachCodePageRoundTripsItsTextAndRefusesWhatItLacks) {
  for (const RoundTrip& c : kRoundTrips) {
    const CodePage page = CodePage::named(c.page);
    EXPECT_EQ(hex(page.encode(c.text)), hex(c.bytes)) << c.page << ": " << c.text;
    EXPECT_EQ(page.decode(c.bytes), c.text) << c.page << ": " << hex(c.bytes);
    EXPECT_FALSE(page.first_invalid(c.bytes)) << c.page << ": " << hex(c.bytes);
    if (c.lacking.empty()) continue;
    try {
      page.encode("ab" + c.lacking + "cd");
      ADD_FAILURE() << c.page << " took " << c.lacking;
    } catch (const CodePageError& e) {
      EXPECT_EQ(std::string(e.what()), c.refusal) << c.page;
    }
  }
}

// The system's converters are kept between calls: a refused text or a cut
// sequence leaves nothing behind for the next text, and threads converting
// at once (as the web's request threads do) each get their own.
TEST(CodePage, ConvertersKeptBetweenCallsStartEachTextAfresh) {
  std::vector<std::string> failures(6);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < failures.size(); ++t)
    threads.emplace_back([&failures, t] {
      for (int round = 0; round < 200; ++round)
        for (const RoundTrip& c : kRoundTrips) {
          const CodePage page = CodePage::named(c.page);
          if (!c.lacking.empty()) {
            EXPECT_THROW(page.encode("ab" + c.lacking), CodePageError) << c.page;
          }
          page.decode("ab\xe2\x82");  // cut at the end under UTF-8
          if (page.encode(c.text) != c.bytes || page.decode(c.bytes) != c.text)
            failures[t] = std::string(c.page) + " after a refusal, round " + std::to_string(round);
        }
    });
  for (std::thread& t : threads) t.join();
  for (const std::string& f : failures) EXPECT_EQ(f, "");
}

TEST(CodePage, TheDosCodePagesHoldEveryByte) {
  std::string all(256, '\0');
  for (std::size_t b = 0; b < all.size(); ++b) all[b] = static_cast<char>(b);
  for (const char* name : {"437", "850", "852", "865", "866"}) {
    const CodePage page = CodePage::named(name);
    EXPECT_FALSE(page.first_invalid(all)) << name;
    EXPECT_EQ(hex(page.encode(page.decode(all))), hex(all)) << name;
  }
}

// Columns: id, code page, bytes, the place of the first byte that is not
// text of the code page (-1: none), how they are shown.
struct Invalid {
  const char* id;
  const char* page;
  std::string bytes;
  int first;
  std::string shown;
};
const Invalid kInvalid[] = {
    // clang-format off
    {"1252 0x81",            "1252",  "a\x81" "b",        1,  "a\ufffd" "b"},
    {"1252 0x8D",            "1252",  "\x8d",             0,  "\ufffd"},
    {"1252 0x8F",            "1252",  "\xe9\x8f",         1,  "\u00e9\ufffd"},
    {"1252 0x90",            "1252",  "\x90\x90",         0,  "\ufffd\ufffd"},
    {"1252 0x9D",            "1252",  "x\x9d",            1,  "x\ufffd"},
    {"1252 UTF-8 is text",   "1252",  "caf\xc3\xa9",      -1, "caf\u00c3\u00a9"},
    {"1250 0x98",            "1250",  "\x98",             0,  "\ufffd"},
    {"1251 0x98",            "1251",  "\xc6\x98",         1,  "\u0416\ufffd"},
    {"UTF-8 Latin-1 byte",   "UTF-8", "caf\xe9",          3,  "caf\ufffd"},
    {"UTF-8 lone follower",  "UTF-8", "\x80" "a",         0,  "\ufffd" "a"},
    {"UTF-8 overlong",       "UTF-8", "\xc0\xaf",         0,  "\ufffd\ufffd"},
    {"UTF-8 surrogate",      "UTF-8", "\xed\xa0\x80",     0,  "\ufffd\ufffd\ufffd"},
    {"UTF-8 cut sequence",   "UTF-8", "ab\xe2\x82",       2,  "ab\ufffd\ufffd"},
    {"UTF-8 beyond U+10FFFF", "UTF-8", "\xf4\x90\x80\x80", 0, "\ufffd\ufffd\ufffd\ufffd"},
    // clang-format on
};

TEST(CodePage, BytesThatAreNotTextOfTheCodePageAreFoundAndShownAsReplacements) {
  for (const Invalid& c : kInvalid) {
    const CodePage page = CodePage::named(c.page);
    const std::optional<std::size_t> first = page.first_invalid(c.bytes);
    if (c.first < 0)
      EXPECT_FALSE(first) << c.id;
    else
      EXPECT_EQ(first, std::optional<std::size_t>(c.first)) << c.id;
    EXPECT_EQ(page.decode(c.bytes), c.shown) << c.id;
  }
}

TEST(CodePage, AnUndefinedByteIsNoCharacterToEncodeEither) {
  // U+0081 is what some converters make of 1252's undefined 0x81: it is no
  // text of the code page, so it never becomes that byte.
  const CodePage page = CodePage::named("1252");
  EXPECT_THROW(page.encode("\u0081"), CodePageError);
  try {
    page.encode("a\u009d");
  } catch (const CodePageError& e) {
    EXPECT_STREQ(e.what(), "U+009D is not in code page 1252") << "a control is named by number alone";
  }
  // Text that is no UTF-8 is named by its byte under every code page.
  for (const char* name : {"1252", "UTF-8"}) {
    try {
      CodePage::named(name).encode("caf\xe9");
      ADD_FAILURE() << name << " took a Latin-1 byte as UTF-8";
    } catch (const CodePageError& e) {
      EXPECT_STREQ(e.what(), "byte 0xE9 is not UTF-8") << name;
    }
  }
}

// Columns: id, code page, bytes, limit, bytes kept.
struct Cut {
  const char* id;
  const char* page;
  std::string bytes;
  std::size_t limit;
  std::size_t kept;
};
const Cut kCuts[] = {
    // clang-format off
    {"1252 any byte",          "1252",  "Troms\xf8",                5, 5},
    {"1252 fits",              "1252",  "caf\xe9",                  9, 4},
    {"437 any byte",           "437",   "\x82\x82\x82",             2, 2},
    {"UTF-8 inside a pair",    "UTF-8", "Troms\xc3\xb8",            6, 5},
    {"UTF-8 after a pair",     "UTF-8", "Troms\xc3\xb8!",           7, 7},
    {"UTF-8 inside a four",    "UTF-8", "a\xf0\x9f\x98\x80",        4, 1},
    {"UTF-8 at the limit 0",   "UTF-8", "\xc3\xa9",                 0, 0},
    {"UTF-8 ascii",            "UTF-8", "abcdef",                   3, 3},
    // clang-format on
};

TEST(CodePage, ACutNeverSplitsACharacter) {
  for (const Cut& c : kCuts)
    EXPECT_EQ(CodePage::named(c.page).cut(c.bytes, c.limit), c.kept) << c.id << ": " << hex(c.bytes);
}

TEST(CodePage, SpellingsOfTheSettingAreFoundAndOthersAreRefused) {
  // Columns: spelling, the name kept ("" for none).
  const std::pair<const char*, const char*> kSpellings[] = {
      // clang-format off
      {"1252", "1252"},   {"cp1252", "1252"}, {"Windows-1252", "1252"}, {"CP437", "437"}, {"ibm850", "850"},
      {"utf-8", "UTF-8"}, {"UTF8", "UTF-8"},  {"65001", "UTF-8"},       {"865", "865"},
      {"latin1", ""},     {"1253", ""},       {"", ""},                 {"1252 ", ""},     {"UTF-16", ""},
      // clang-format on
  };
  for (const auto& [spelling, name] : kSpellings) {
    const std::optional<CodePage> page = CodePage::find(spelling);
    if (*name == '\0') {
      EXPECT_FALSE(page) << spelling;
      EXPECT_THROW(CodePage::named(spelling), CodePageError) << spelling;
    } else {
      ASSERT_TRUE(page) << spelling;
      EXPECT_STREQ(page->name(), name) << spelling;
    }
  }
  EXPECT_STREQ(CodePage::fallback().name(), "1252");
  try {
    CodePage::named("CP999");
  } catch (const CodePageError& e) {
    EXPECT_STREQ(e.what(),
                 "\"CP999\" is no code page ventarw knows; give 437, 850, 852, 860, 863, 865, 866, 1250, 1251, "
                 "1252 or UTF-8");
  }
}

}  // namespace
