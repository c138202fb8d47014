// Filling a dialog as a caller: typing with line breaks and the box's limit,
// radio groups, list choices, and the errors for answers that do not fit.
#include "emulator/core/dialog_answers.h"

#include <gtest/gtest.h>

namespace {

using namespace ventarw;

constexpr std::uint32_t kEdit = 0x50811044;
constexpr std::uint32_t kRadio = 0x50010009;
// This style goes on the static text placed before each run of radios, and survey() relies on it
// to separate them: one stands before 1003 and another before 1005. Without the second, all three
// radios would form one run and the radio test could not tell the groups apart.
constexpr std::uint32_t kGroup = 0x50020000;

// Items 1 (edit of two lines, limit 6), 2 (check), 3-4 (radios, group A), 5 (radio, group
// B), 6 (sorted list), 7 (multi list), 8 (drop-down), and a static text.
Dialog survey() {
  Dialog d;
  d.create("Survey", {10, 10, 200, 150});
  d.add_item(ItemKind::Edit, 1001, {10, 10, 60, 22}, kEdit, "");
  d.limit_text(1001, 6);
  d.add_item(ItemKind::Check, 1002, {}, 0x50010003, "Box");
  d.add_item(ItemKind::Static, 64536, {}, kGroup, "");
  d.add_item(ItemKind::Radio, 1003, {}, kRadio, "A1");
  d.add_item(ItemKind::Radio, 1004, {}, kRadio, "A2");
  d.add_item(ItemKind::Static, 64536, {}, kGroup, "");
  d.add_item(ItemKind::Radio, 1005, {}, kRadio, "B1");
  d.add_item(ItemKind::ListBox, 1006, {}, 0x50A10003, "");
  d.add_item(ItemKind::ListBox, 1007, {}, 0x50A1000B, "");
  for (const char* e : {"Red", "Blue", "Green"}) {
    d.add_list_string(1006, e);
    d.add_list_string(1007, e);
  }
  d.add_item(ItemKind::ComboBox, 1008, {}, 0x50210003, "");
  for (const char* e : {"Zulu", "Alpha"}) d.add_combo_string(1008, e);
  d.add_item(ItemKind::Static, 1009, {}, 0x50000000, "Label");
  return d;
}

TEST(Answers, TypingBreaksLinesAndStopsAtTheLimit) {
  // Columns: id, code page, typed (bytes of the code page), held.
  struct Case {
    const char* id;
    const char* page;
    const char* typed;
    const char* held;
  };
  // The limit of 6 counts bytes after breaks are widened to CR LF. "abcd\nef" fills it with 4 + 2
  // and drops "ef"; in "abcde\nf" the break would need bytes 6 and 7, so it is dropped whole and
  // typing ends there, without taking the "f". Likewise "caf" plus one two-byte character makes 5,
  // and a second does not fit.
  const Case cases[] = {
      // clang-format off
      {"short",                   "1252",  "abc",                 "abc"},
      {"line feed becomes CR LF", "1252",  "a\nb",                "a\r\nb"},
      {"CR LF stays one break",   "1252",  "a\r\nb",              "a\r\nb"},
      {"lone CR becomes CR LF",   "1252",  "a\rb",                "a\r\nb"},
      {"cut at the limit",        "1252",  "abcdefgh",            "abcdef"},
      {"break counts two",        "1252",  "abcd\nef",            "abcd\r\n"},
      {"no half break",           "1252",  "abcde\nf",            "abcde"},
      {"empty",                   "1252",  "",                    ""},
      {"1252 byte by byte",       "1252",  "caf\xe9\xe9\xe9\xe9",   "caf\xe9\xe9\xe9"},
      {"UTF-8 no half character", "UTF-8", "caf\xc3\xa9\xc3\xa9",   "caf\xc3\xa9"},
      {"UTF-8 counts bytes",      "UTF-8", "\xc3\xa9\xc3\xa9\xc3\xa9!", "\xc3\xa9\xc3\xa9\xc3\xa9"},
      // clang-format on
  };
  for (const Case& c : cases) {
    Dialog d = survey();
    answer_text(d, 1, c.typed, CodePage::named(c.page));
    EXPECT_EQ(d.find(1001)->text, c.held) << c.id;
  }
}

// One rule of what a box holds, read on the characters the code page's
// bytes decode to: a line break only in a box of several lines, and no C0
// control, DEL or C1 control in any box. The box is left as it was.
TEST(Answers, ABoxHoldsNoControlCharacterAndABoxOfOneLineNoLineBreak) {
  // Columns: id, code page, lines of the box, typed (bytes of the code page), refusal (empty: held).
  struct Case {
    const char* id;
    const char* page;
    std::uint16_t lines;
    std::string typed;
    const char* refusal;
  };
  const Case cases[] = {
      // clang-format off
      {"one line, CR LF",       "1252",  1, "A\r\nB",                "item 1: a box of one line takes no line break"},
      {"one line, CR",          "1252",  1, "A\rB",                  "item 1: a box of one line takes no line break"},
      {"one line, LF",          "1252",  1, "A\nB",                  "item 1: a box of one line takes no line break"},
      {"ESC",                   "1252",  1, "\x1b[2J",               "item 1: the control character U+001B cannot go in a box"},
      {"BEL",                   "1252",  2, "A\a",                   "item 1: the control character U+0007 cannot go in a box"},
      {"NUL",                   "1252",  2, std::string("A\0B", 3),  "item 1: the control character U+0000 cannot go in a box"},
      {"DEL",                   "1252",  2, "A\x7f",                 "item 1: the control character U+007F cannot go in a box"},
      {"TAB",                   "1252",  2, "A\tB",                  "item 1: the control character U+0009 cannot go in a box"},
      {"C1 under UTF-8",        "UTF-8", 1, "A\xc2\x9b" "2J",        "item 1: the control character U+009B cannot go in a box"},
      {"1252's 0x85 is a letter", "1252", 1, "A\x85",                ""},
      {"437's 0x9B is a letter",  "437",  1, "\x9b" "5",             ""},
      {"two lines, CR LF",      "1252",  2, "A\r\nB",                ""},
      {"ordinary text",         "1252",  1, "Troms\xf8",             ""},
      // clang-format on
  };
  for (const Case& c : cases) {
    Dialog d = survey();
    d.find(1001)->rect.height = c.lines == 1 ? 13 : 22;
    d.find(1001)->text = "kept";
    std::string refusal;
    try {
      answer_text(d, 1, c.typed, CodePage::named(c.page));
    } catch (const AnswerError& e) {
      refusal = e.what();
    }
    EXPECT_EQ(refusal, c.refusal) << c.id;
    if (*c.refusal != '\0') {
      EXPECT_EQ(d.find(1001)->text, "kept") << c.id;
    }
  }
}

TEST(Answers, RadioChecksUncheckOnlyTheirGroup) {
  Dialog d = survey();
  // One radio is checked in each group first, so the answer to item 4 has one to clear (1003) and
  // one to leave alone (1005).
  d.set_check(1003);
  d.set_check(1005);
  answer_check(d, 4, true);
  EXPECT_EQ(d.get_check(1003), 0);
  EXPECT_EQ(d.get_check(1004), 1);
  EXPECT_EQ(d.get_check(1005), 1) << "another group";
  answer_check(d, 4, false);
  EXPECT_EQ(d.get_check(1004), 0);
  answer_check(d, 2, true);
  EXPECT_EQ(d.get_check(1002), 1);
}

TEST(Answers, ChoicesSelectByText) {
  Dialog d = survey();
  answer_choice(d, 6, "Green");
  EXPECT_EQ(d.get_selected(1006), 1) << "Blue, Green, Red";
  answer_choice(d, 6, "Blue");
  EXPECT_EQ(d.get_sel_count(1006), 1) << "a single-selection list keeps one";
  // The texts are given out of list order, yet the selection is read back by position: Blue at 0,
  // Red at 2.
  answer_choices(d, 7, {"Red", "Blue"});
  EXPECT_EQ(d.find(1007)->selection(), (std::vector<std::uint16_t>{0, 2}));
  // An empty list of texts is a valid answer that clears the selection instead of leaving the
  // earlier one.
  answer_choices(d, 7, {});
  EXPECT_EQ(d.get_sel_count(1007), 0);
  apply_answer(d, 8, std::string("Alpha"));
  std::string text;
  d.get_text(1008, text);
  EXPECT_EQ(text, "Alpha");
}

TEST(Answers, RefusesWhatDoesNotFit) {
  struct Case {
    const char* id;
    std::int32_t item;
    AnswerValue value;
    std::string message;
  };
  using Texts = std::vector<std::string>;
  std::string e_acute_30;  // 60 bytes of UTF-8: the 40th byte is half of a character
  for (int i = 0; i < 30; ++i) e_acute_30 += "\xc3\xa9";
  // The match respects case, so "red" does not find "Red". In the last row the text is 1 + 60 = 61
  // bytes; 40 bytes would end inside a character, so the quote stops at 39, the "a" and 19 whole
  // characters.
  const Case cases[] = {
      {"missing item", 42, std::string("x"), "the dialog has no item 42"},
      {"text for a check box", 2, std::string("x"), "item 2 is a check box: it takes true or false, not a text"},
      {"flag for an edit box", 1, true, "item 1 is an edit box: it takes a text, not true or false"},
      {"texts for a single list", 6, Texts{"Red"},
       "item 6 is a list box: it takes the text of one entry, not a list of texts"},
      {"text for a multi list", 7, std::string("Red"),
       "item 7 is a multiple-selection list box: it takes a list of entry texts, not a text"},
      {"entry not held", 6, std::string("red"), "item 6 holds no entry \"red\""},
      {"one of several not held", 7, Texts{"Red", "Pink"}, "item 7 holds no entry \"Pink\""},
      {"static text", 9, std::string("x"), "item 9 is a static text and takes no answer"},
      // A long value is quoted in part, and a UTF-8 character is not cut in two.
      {"long entry", 6, std::string(3'000'000, 'x'),
       "item 6 holds no entry \"" + std::string(40, 'x') + "...\" (3000000 bytes)"},
      {"long entry cut between characters", 7, Texts{"a" + e_acute_30},
       "item 7 holds no entry \"a" + e_acute_30.substr(0, 38) + "...\" (61 bytes)"},
  };
  for (const Case& c : cases) {
    Dialog d = survey();
    const Dialog before = d;
    try {
      apply_answer(d, c.item, c.value);
      ADD_FAILURE() << c.id << ": accepted";
    } catch (const AnswerError& e) {
      EXPECT_EQ(e.what(), c.message) << c.id;
    }
    // This runs after the catch for each row. It matters most for "Red" with "Pink": the first
    // text is held, but it must not be selected when the second is refused.
    EXPECT_EQ(d.find(1007)->selected(), before.find(1007)->selected()) << c.id << ": changed the dialog";
  }
}

TEST(Answers, EndCodes) {
  EXPECT_EQ(parse_end_code("OK"), 1);
  EXPECT_EQ(parse_end_code("cancel"), 2);
  EXPECT_EQ(parse_end_code("7"), 7);
  EXPECT_EQ(parse_end_code("65535"), 65535);
  // 65535 is the highest number taken, the top of 16 bits, so 65536 is refused, as are a sign,
  // trailing letters and a word other than the known ones.
  for (const char* bad : {"", "Close", "-1", "65536", "1x"}) EXPECT_THROW(parse_end_code(bad), AnswerError) << bad;
}

}  // namespace
