// The view over the registration example: its layout on two terminal sizes,
// a caller's keys giving the answers a browser's form gives for the same
// choices (and the same answers file), and the boxes over the dialog.
#include "tests/unit/terminal/registration_fixture.h"

#include "emulator/web/dialog_form.h"

#include <gtest/gtest.h>

namespace {

using namespace ventarw;
using namespace ventarw::terminal;

constexpr const char* kDown = "\x1b[B";
constexpr const char* kLeft = "\x1b[D";
constexpr const char* kPageDown = "\x1b[6~";

std::string times(const std::string& keys, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += keys;
  return out;
}

bool shows(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// The row of the screen that holds the text, or -1.
int row_of(const std::vector<std::string>& lines, const std::string& text) {
  for (std::size_t r = 0; r < lines.size(); ++r)
    if (lines[r].find(text) != std::string::npos) return static_cast<int>(r);
  return -1;
}

TEST_F(RegistrationTest, LaysTheScriptOutOnAnEightyColumnTerminal) {
  TerminalView v = view(80, 24);
  const std::vector<std::string> lines = v.screen_lines();
  ASSERT_EQ(lines.size(), 24u) << shown(lines);
  // The dialog (68 columns inside its border) in the middle; the caption as
  // its title bar; the panel a box round the welcome and the two variable
  // texts; each label on the row of its box, the box at x/4.
  const std::vector<std::pair<int, std::string>> kRows = {
      {0, "                            New caller registration"},
      {1, "     \u2502 \u250c" + times("\u2500", 64) + "\u2510 \u2502"},
      {2, "     \u2502 \u2502             Welcome! Please tell us about yourself.            \u2502 \u2502"},
      {4, "     \u2502 \u2502 ann  lee                        Harbour Lights BBS             \u2502 \u2502"},
      {6, "     \u2502   First name:     ann                                              \u2502"},
      {8, "     \u2502   Last name:      lee                                              \u2502"},
      {16, "     \u2502                                      I connect by:                 \u2502"},
      {17, "     \u2502   [x] Send me the newsletter                                       \u2502"},
      {18, "     \u2502   [ ] I am 18 or older               ( ) Modem                     \u2502"},
      {19, "     \u2502                                      (*) Telnet                    \u2502"},
      {22, "     \u2502   Main interest:       Languages:           Age group:             \u2502"},
      {23, " Tab: next item  Space: choose  Enter: OK  Esc: cancel  PgUp/PgDn: scroll"},
  };
  for (const auto& [row, text] : kRows)
    EXPECT_EQ(lines[static_cast<std::size_t>(row)], text) << "row " << row << "\n" << shown(lines);
  // Taller than the terminal: the page keys show the rest.
  v.input(kPageDown);
  const std::vector<std::string> lower = v.screen_lines();
  EXPECT_TRUE(shows(lower, "[   OK   ]          [ Cancel ]")) << shown(lower);
  EXPECT_TRUE(shows(lower, "\u2514" + times("\u2500", 68) + "\u2518")) << shown(lower);
  // A key for the focus brings it back into view; Shift-Tab from the first
  // box goes round to Cancel, at the bottom.
  v.input("x");
  EXPECT_TRUE(shows(v.screen_lines(), "First name:     annx"));
  v.input("\x1b[Z");
  EXPECT_TRUE(shows(v.screen_lines(), "[ Cancel ]"));
}

TEST(TerminalView, ADialogWiderThanTheTerminalKeepsTheFocusInView) {
  Dialog d;
  d.create("Wide", Rect{0, 0, 600, 40});
  d.add_item(ItemKind::Static, 65535, Rect{8, 8, 60, 10}, 0, "Near");
  d.add_item(ItemKind::Edit, 1001, Rect{70, 8, 40, 13}, 0, "");
  d.add_item(ItemKind::Static, 65535, Rect{480, 8, 40, 10}, 0, "Far:");
  d.add_item(ItemKind::Edit, 1002, Rect{520, 8, 60, 13}, 0, "");
  TerminalView v(d, "", CodePage::named("1252"), {80, 24, Charset::Utf8, true});
  EXPECT_TRUE(shows(v.screen_lines(), "Near"));
  v.input("\tfar");
  const std::vector<std::string> lines = v.screen_lines();
  EXPECT_TRUE(shows(lines, "far")) << shown(lines);
  EXPECT_FALSE(shows(lines, "Near")) << "clipped on the left now";
}

TEST_F(RegistrationTest, ShowsTheWholeDialogOnALargeTerminal) {
  TerminalView v = view(132, 43);
  const std::vector<std::string> lines = v.screen_lines();
  ASSERT_EQ(lines.size(), 43u);
  // 70 by 34 cells with the border, centred above the status line.
  EXPECT_EQ(row_of(lines, "New caller registration"), 4) << shown(lines);
  EXPECT_EQ(lines[4].find("New caller registration"), 54u);
  const std::string left = std::string(31, ' ') + "\u2502   ";
  EXPECT_EQ(lines[27], left + "Amateur radio      \u2588 [ ] Deutsch                             \u25bc   \u2502")
      << shown(lines);
  EXPECT_EQ(lines[31], left + "music              \u2591 [ ] Norsk                                   \u2502");
  EXPECT_EQ(lines[34],
            std::string(31, ' ') + "\u2502                   [   OK   ]          [ Cancel ]                   \u2502");
  EXPECT_EQ(lines[37], std::string(31, ' ') + "\u2514" + times("\u2500", 68) + "\u2518");
  EXPECT_EQ(lines[42], " Tab: next item  Space: choose  Enter: OK  Esc: cancel");
}

// The registration answered as examples/registration/answers.json answers it.
std::string registration_keys() {
  return std::string(
             "\x7f\x7f\x7f"
             "Ann\t") +  // first name, from the record's "ann"
         "\x7f\x7f\x7f"
         "Lee\t" +          // last name
         "Springfield\t" +  // city
         "I run a small board myself.\rChess by mail, anyone?\t" +
         " \t" +                                  // no newsletter
         " \t" +                                  // 18 or older
         kDown + " \t" +                          // from Telnet to Web browser
         kDown + kDown + " \t" +                  // Chess
         kDown + " " + times(kDown, 3) + " \t" +  // English and Norsk
         " " + times(kDown, 3);                   // the drop-down open, on 30 to 49
}

TEST_F(RegistrationTest, KeysGiveTheBrowsersAnswersAndTheSameAnswersFile) {
  TerminalView v = view(80, 24);
  v.render();
  ASSERT_EQ(v.input(registration_keys()), ViewResult::None);
  // The drop-down list opens over the rows under it, its empty choice first.
  const std::vector<std::string> open = v.screen_lines();
  const int below = row_of(open, "Age group:") + 1;
  ASSERT_GT(below, 0) << shown(open);
  const std::vector<std::string> kEntries = {"Under 18", "18 to 29", "30 to 49", "50 or over"};
  for (std::size_t k = 0; k < kEntries.size(); ++k)
    EXPECT_EQ(row_of(open, kEntries[k]), below + 2 + static_cast<int>(k)) << kEntries[k] << "\n" << shown(open);
  // Enter chooses in the open list, and closes nothing else.
  ASSERT_EQ(v.input("\r"), ViewResult::None);
  const std::vector<std::string> lines = v.screen_lines();
  EXPECT_EQ(row_of(lines, "30 to 49"), below) << shown(lines);
  EXPECT_EQ(row_of(lines, "Under 18"), -1);
  ASSERT_EQ(v.input("\r"), ViewResult::Closed);
  EXPECT_EQ(v.end_code(), kEndOk);

  // What a browser posts for the same choices.
  const web::FormFields fields = {
      {web::control_field(index_of(1)), "Ann"},
      {web::control_field(index_of(2)), "Lee"},
      {web::control_field(index_of(3)), "Springfield"},
      {web::control_field(index_of(4)), "I run a small board myself.\r\nChess by mail, anyone?"},
      {web::control_field(index_of(6)), "1"},
      {web::group_field(dlg().group_of(index_of(7)).first), std::to_string(index_of(9))},
      {web::control_field(index_of(10)), "2"},
      {web::control_field(index_of(11)), "1"},
      {web::control_field(index_of(11)), "4"},
      {web::control_field(index_of(12)), "2"},
      {web::kCloseField, "1"},
  };
  web::RefusedTexts refused;
  const Answers browser = web::answers_from_form(dlg(), fields, page, refused);
  EXPECT_TRUE(refused.empty());
  EXPECT_EQ(v.answers(), browser);

  web::apply_answers(dlg(), v.answers(), page);
  dialog(v.end_code());
  EXPECT_EQ(bytes_of("ANSWERS.TXT"), read_bytes(BRENVIK_EXAMPLES "/registration/expected/ANSWERS.TXT"));
}

TEST_F(RegistrationTest, EnterIsALineBreakOnlyInABoxOfSeveralLines) {
  // Columns: id, keys before the last Enter, whether that Enter closes,
  // the text of the About box (item 4) then.
  struct Case {
    const char* id;
    std::string keys;
    bool closes;
    const char* about;  // null: no answer for it
  };
  const Case kCases[] = {
      // clang-format off
      {"single line closes",  "x",                                  true,  nullptr},
      {"several lines break", "\t\t\ta\rb",                         false, "a\r\nb\r\n"},
      {"break at the limit",  "\t\t\t" + std::string(199, 'z'),     false, nullptr},
      // clang-format on
  };
  for (const Case& c : kCases) {
    TerminalView v = view(80, 24);
    v.input(c.keys);
    EXPECT_EQ(v.input("\r") == ViewResult::Closed, c.closes) << c.id;
    if (!c.closes) {
      ASSERT_EQ(v.input("\t\r"), ViewResult::Closed) << c.id;  // on to a check box, then OK
    }
    std::optional<std::string> about;
    for (const auto& [item, value] : v.answers())
      if (item == 4) about = std::get<std::string>(value);
    if (std::string(c.id) == "break at the limit") {
      // 199 letters and a line break (two characters) do not fit 200.
      EXPECT_EQ(about, std::string(199, 'z')) << c.id;
    } else if (c.about == nullptr) {
      EXPECT_FALSE(about) << c.id;
    } else {
      EXPECT_EQ(about, c.about) << c.id;
    }
  }
}

// What a box holds is one rule for every front end: a control character
// that is no key of the dialog is refused at the key, on the bottom row,
// and never enters the box; Enter is a line break only in a box of several
// lines (in one of one line it is OK). Registration's box 1 is one line,
// box 4 three.
TEST_F(RegistrationTest, AControlCharacterIsRefusedAtTheKeyAndNeverEntersTheBox) {
  // Columns: id, item typed into, the byte(s) typed between "A" and "B",
  // the refusal the bottom row shows, the text the box gives (code page bytes).
  struct Case {
    const char* id;
    int item;
    std::string typed;
    const char* refusal;
    const char* text;
  };
  const Case kCases[] = {
      // clang-format off
      {"BEL",                1, "\x07",         "the control character U+0007 cannot go in a box", "AB"},
      {"NUL",                1, std::string(1, '\0'), "the control character U+0000 cannot go in a box", "AB"},
      {"FS",                 4, "\x1c",         "the control character U+001C cannot go in a box", "AB"},
      {"C1 CSI in UTF-8",    1, "\xC2\x9B",     "the control character U+009B cannot go in a box", "AB"},
      {"C1 NEL in UTF-8",    4, "\xC2\x85",     "the control character U+0085 cannot go in a box", "AB"},
      {"several lines, CR",  4, "\r",           "", "A\r\nB"},
      {"several lines, LF",  4, "\n",           "", "A\r\nB"},
      {"several lines, CRLF", 4, "\r\n",        "", "A\r\nB"},
      {"ordinary text",      1, "x",            "", "AxB"},
      {"a code page letter", 1, "\xC3\xB8",     "", "A\xF8" "B"},
      // clang-format on
  };
  for (const Case& c : kCases) {
    TerminalView v = view(80, 24);
    v.input(c.item == 1 ? "\x7f\x7f\x7f"
                          "A"
                        : "\t\t\tA");  // box 1 starts as the record's "ann"
    v.input(c.typed);
    const std::vector<std::string> lines = v.screen_lines();
    if (*c.refusal != '\0') {
      EXPECT_EQ(lines.back().find(c.refusal), 1u) << c.id << "\n" << shown(lines);
    } else {
      EXPECT_EQ(lines.back().find("cannot go"), std::string::npos) << c.id;
    }
    v.input("B");
    ASSERT_EQ(v.input(c.item == 1 ? "\r" : "\t\r"), ViewResult::Closed) << c.id;
    std::optional<std::string> text;
    for (const auto& [item, value] : v.answers())
      if (item == c.item) text = std::get<std::string>(value);
    EXPECT_EQ(text, c.text) << c.id;
  }
}

// A line break the module put into a box of one line is set text: shown
// without it, and left alone it gives no answer, as on the page.
TEST(TerminalView, ABoxOfOneLineLeftAloneKeepsTheModulesLineBreak) {
  Dialog d;
  d.create("Set", Rect{0, 0, 200, 60});
  d.add_item(ItemKind::Edit, 1001, Rect{10, 10, 120, 13}, 0, "");
  d.set_string(1001, "one\r\ntwo");
  d.add_item(ItemKind::Button, 1, Rect{10, 40, 40, 15}, 0, "OK");
  TerminalView v(d, "", CodePage::named("1252"), {80, 24, Charset::Utf8, true});
  EXPECT_TRUE(shows(v.screen_lines(), "onetwo")) << shown(v.screen_lines());
  ASSERT_EQ(v.input("\r"), ViewResult::Closed) << shown(v.screen_lines());
  EXPECT_TRUE(v.answers().empty());
}

TEST_F(RegistrationTest, EscAsksBeforeCancelling) {
  // Columns: id, keys after Esc, whether the dialog closed with Cancel.
  struct Case {
    const char* id;
    std::string keys;
    bool cancelled;
  };
  const Case kCases[] = {
      // clang-format off
      {"Enter is No at first", "\r",              false},
      {"n",                    "n",               false},
      {"Esc again is No",      "\x1b",            false},
      {"y",                    "y",               true},
      {"left to Yes, Enter",   std::string(kLeft) + "\r", true},
      // clang-format on
  };
  for (const Case& c : kCases) {
    TerminalView v = view(80, 24);
    v.input("\x7fz");  // first name "anz"
    ASSERT_EQ(v.input("\x1b"), ViewResult::None) << c.id;
    const std::vector<std::string> asked = v.screen_lines();
    EXPECT_TRUE(shows(asked, "Cancel the questionnaire?")) << c.id << "\n" << shown(asked);
    EXPECT_TRUE(shows(asked, "[ Yes ] [ No ]")) << c.id;
    EXPECT_EQ(v.input(c.keys) == ViewResult::Closed, c.cancelled) << c.id;
    if (c.cancelled) {
      EXPECT_EQ(v.end_code(), kEndCancel) << c.id;
      continue;
    }
    EXPECT_FALSE(shows(v.screen_lines(), "Cancel the questionnaire?")) << c.id;
    // The dialog is as it was: the keys went to the question, not the box.
    ASSERT_EQ(v.input("\r"), ViewResult::Closed) << c.id;
    EXPECT_EQ(v.answers().front(), (Answers::value_type{1, std::string("anz")})) << c.id;
  }
}

TEST_F(RegistrationTest, AResizeRedrawsAndKeepsWhatWasTyped) {
  TerminalView v = view(80, 24);
  v.render();
  v.input(
      "\x7f\x7f\x7f"
      "An");
  v.resize(132, 43);
  const std::string redraw = v.render();
  EXPECT_NE(redraw.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(redraw.find("Cancel"), std::string::npos) << "the whole dialog now";
  v.input("n");
  v.resize(40, 10);
  const std::vector<std::string> narrow = v.screen_lines();
  ASSERT_EQ(narrow.size(), 10u);
  EXPECT_TRUE(shows(narrow, "Ann")) << "the focused box stays in view\n" << shown(narrow);
  ASSERT_EQ(v.input("\r"), ViewResult::Closed);
  EXPECT_EQ(v.answers().front(), (Answers::value_type{1, std::string("Ann")}));
}

// A window narrower than the dialog shows part of it: a label the window
// cuts is drawn from the window's edge, cut at its end with an ellipsis
// (never to its last letters), the keys' help is cut between its items, and
// the caption keeps the top row however the dialog scrolls.
TEST_F(RegistrationTest, ANarrowWindowKeepsLabelsWholeOrEllipsisedTheHelpWholeAndTheCaption) {
  TerminalView v = view(80, 24);
  v.render();
  v.resize(40, 12);
  const std::vector<std::string> lines = v.screen_lines();
  EXPECT_NE(row_of(lines, "First name: ann"), -1) << shown(lines);
  EXPECT_NE(row_of(lines, "Harbour Lig\u2026"), -1) << "cut at the window's right edge\n" << shown(lines);
  for (const std::string& line : lines) {
    EXPECT_NE(line.rfind("t name:", 0), 0u) << shown(lines);
    EXPECT_NE(line.rfind(":", 0), 0u) << shown(lines);
  }
  EXPECT_EQ(lines.back(), " Tab: next item  Space: choose") << "cut between its items";
  // Far down the dialog, past the rows the window holds: the caption stays.
  v.input(times("\t", 8));
  const std::vector<std::string> lower = v.screen_lines();
  EXPECT_EQ(lower.front(), "        New caller registration") << shown(lower);
  EXPECT_NE(row_of(lower, "Languages:"), -1) << "the focus in view below it\n" << shown(lower);
  EXPECT_NE(row_of(lower, "Languages:           A\u2026"), -1) << "a label cut at its end\n" << shown(lower);
}

TEST_F(RegistrationTest, WindowSizesAreClamped) {
  // Columns: asked columns and rows, the screen's.
  const unsigned kCases[][4] = {
      {0, 0, 20, 6},
      {10000, 10000, 500, 300},
      {1, 400, 20, 300},
  };
  for (const auto& c : kCases) {
    TerminalView v = view(c[0], c[1]);
    for (int twice = 0; twice < 2; ++twice) {
      const std::vector<std::string> lines = v.screen_lines();
      ASSERT_EQ(lines.size(), c[3]) << c[0] << "x" << c[1];
      EXPECT_LE(lines.front().size(), c[2] * 3) << c[0] << "x" << c[1];
      EXPECT_FALSE(v.render().empty());
      v.resize(c[0], c[1]);
    }
    EXPECT_EQ(v.input("\r"), ViewResult::Closed) << "still a dialog to answer";
  }
}

TEST_F(RegistrationTest, MessageBoxesShowOverTheDialogOneAfterAnother) {
  TerminalView v = view(80, 24);
  v.show_messages({{"Cannot create C:\\ANSWERS\\00000001.TXT", "Can't Open File", 0}, {"Go on?", "Question", 4}});
  const std::vector<std::string> first = v.screen_lines();
  EXPECT_TRUE(shows(first, "Can't Open File")) << shown(first);
  EXPECT_TRUE(shows(first, "Cannot create C:\\ANSWERS\\00000001.TXT"));
  EXPECT_TRUE(shows(first, "[ OK ]"));
  v.input("x");  // closes the box; it is no key for the dialog
  const std::vector<std::string> second = v.screen_lines();
  EXPECT_FALSE(shows(second, "Can't Open File"));
  EXPECT_TRUE(shows(second, "[ Yes ] [ No ]")) << shown(second);
  v.input("\r");
  EXPECT_FALSE(shows(v.screen_lines(), "Question"));
  ASSERT_EQ(v.input("\r"), ViewResult::Closed);
  for (const auto& [item, value] : v.answers()) EXPECT_NE(item, 1) << "the first name was not changed";
}

TEST_F(RegistrationTest, ACharacterTheCodePageLacksIsRefusedAtOnce) {
  TerminalView v = view(80, 24);
  v.input(
      "\xCE\xA9"
      "e");  // Ω is not in 1252; é... the e is
  EXPECT_FALSE(shows(v.screen_lines(), "is not in")) << "the next key clears the message";
  v.input("\xCE\xA9");
  const std::vector<std::string> lines = v.screen_lines();
  EXPECT_EQ(lines.back(), " \"\xCE\xA9\" (U+03A9) is not in code page 1252") << shown(lines);
  ASSERT_EQ(v.input("\r"), ViewResult::Closed);
  EXPECT_EQ(v.answers().front(), (Answers::value_type{1, std::string("anne")}));
}

TEST_F(RegistrationTest, FloodsOfKeysLeaveTheViewAnswering) {
  TerminalView v = view(80, 24);
  std::string flood;
  for (int i = 0; i < 50000; ++i) flood += "\x1b[" + std::string(40, '9') + "~\x1b[A\x1b[B\x01";
  EXPECT_EQ(v.input(flood), ViewResult::None);
  v.render();
  EXPECT_EQ(v.input("\r"), ViewResult::Closed);
}

// A dialog made by hand in the board's code page 1252.
Dialog accented_dialog() {
  Dialog d;
  d.create("Caf\xE9 Z\xFCrich", Rect{0, 0, 160, 60});
  d.add_item(ItemKind::Static, 65535, Rect{8, 8, 140, 10}, 0,
             "Cr\xE8me br\xFBl\xE9"
             "e \x80"
             "5");
  d.add_item(ItemKind::Edit, 1001, Rect{8, 24, 100, 13}, 0, "");
  d.set_string(1001, "X\x81Y");  // 0x81 is no character of 1252
  d.add_item(ItemKind::Button, 1, Rect{8, 40, 40, 15}, 0, "OK");
  return d;
}

TEST(TerminalView, ShowsABoardsAccentsInCodePage437) {
  TerminalView v(accented_dialog(), "", CodePage::named("1252"), {80, 24, Charset::Cp437, true});
  const std::string bytes = v.render();
  EXPECT_NE(bytes.find("Caf\x82 Z\x81rich"), std::string::npos);
  EXPECT_NE(bytes.find("Cr\x8A"
                       "me br\x96l\x82"
                       "e ?5"),
            std::string::npos)
      << "the euro sign is not in 437";
  EXPECT_NE(bytes.find("\xC0\xC4"), std::string::npos) << "box corners in 437";
  EXPECT_EQ(bytes.find("\xE2\x94"), std::string::npos) << "no UTF-8";
}

TEST(TerminalView, AChangedTextTheCodePageCannotHoldKeepsTheDialogOpen) {
  TerminalView v(accented_dialog(), "", CodePage::named("1252"), {80, 24, Charset::Utf8, true});
  // Left alone, the box gives no answer and the module keeps its bytes.
  {
    TerminalView untouched(accented_dialog(), "", CodePage::named("1252"), {80, 24, Charset::Utf8, true});
    ASSERT_EQ(untouched.input("\r"), ViewResult::Closed);
    EXPECT_TRUE(untouched.answers().empty());
  }
  v.input("Z");
  EXPECT_EQ(v.input("\r"), ViewResult::None);
  EXPECT_EQ(v.screen_lines().back(), " \"\xEF\xBF\xBD\" (U+FFFD) is not in code page 1252");
  v.input("\x1b[H\x1b[C\x1b[3~");  // the character taken out
  ASSERT_EQ(v.input("\r"), ViewResult::Closed);
  EXPECT_EQ(v.answers().front(), (Answers::value_type{1, std::string("XYZ")}));
}

}  // namespace
