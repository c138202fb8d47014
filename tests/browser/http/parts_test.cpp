// The web front end's parts on their own: listen addresses, escaping, a
// dialog's texts decoded from the code page, and a posted dialog form read
// back and encoded into it (the sign-in's parts: sign_in_parts_test.cpp).
#include "emulator/web/dialog_form.h"
#include "emulator/web/dialog_page.h"
#include "emulator/web/html.h"
#include "emulator/web/listen_address.h"

#include "tests/support/label_layouts.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using namespace ventarw;
using namespace ventarw::web;

TEST(ListenAddress, ParsesHostAndPort) {
  // Columns: id, text, host, port (-1: refused).
  struct Case {
    const char* id;
    const char* text;
    const char* host;
    int port;
  };
  const Case kCases[] = {
      // clang-format off
      {"v4",             "127.0.0.1:8080", "127.0.0.1", 8080},
      {"any port",       "127.0.0.1:0",    "127.0.0.1", 0},
      {"name",           "localhost:80",   "localhost", 80},
      {"v6",             "[::1]:9000",     "::1",       9000},
      {"v6 unbracketed", "::1:9000",       "",          -1},
      {"no port",        "127.0.0.1",      "",          -1},
      {"port too big",   "127.0.0.1:65536", "",         -1},
      {"port not digits", "127.0.0.1:80x", "",          -1},
      {"no host",        ":8080",          "",          -1},
      {"bare port",      "8080",           "127.0.0.1", 8080},
      {"bare port 0",    "0",              "127.0.0.1", 0},
      {"bare port big",  "65536",          "",          -1},
      {"empty",          "",               "",          -1},
      // clang-format on
  };
  for (const Case& c : kCases) {
    const std::optional<ListenAddress> parsed = parse_listen_address(c.text);
    if (c.port < 0) {
      EXPECT_FALSE(parsed) << c.id << ": " << c.text;
      continue;
    }
    // ASSERT and not EXPECT: the next lines dereference the optional, so an empty one has to end
    // the test here.
    ASSERT_TRUE(parsed) << c.id << ": " << c.text;
    EXPECT_EQ(parsed->host, c.host) << c.id;
    EXPECT_EQ(parsed->port, c.port) << c.id;
  }
}

TEST(ListenAddress, LoopbackIsOnlyTheLoopbackRangeAndName) {
  // Columns: host, loopback.
  const std::pair<const char*, bool> kCases[] = {
      // clang-format off
      {"127.0.0.1", true}, {"127.8.9.10", true}, {"::1", true}, {"localhost", true},
      {"0.0.0.0", false},  {"10.0.0.1", false},  {"::", false}, {"128.0.0.1", false}, {"localhost.example", false},
      // clang-format on
  };
  for (const auto& [host, loopback] : kCases) EXPECT_EQ(is_loopback(host), loopback) << host;
}

// A byte that is not part of valid UTF-8 is read as one Latin-1 character, so the result is valid
// UTF-8 whatever comes in: the lone E7 becomes C3 A7. The overlong C0 AF is not decoded to a slash
// but becomes two characters, one for each byte. Carriage returns turn into line feeds, and
// control characters other than tab and line feed are dropped.
TEST(HtmlEscape, EscapesAndKeepsTextValid) {
  // Columns: id, bytes, page text.
  struct Case {
    const char* id;
    // A std::string and not a const char*, because the "controls" row holds a NUL and gives its
    // length, 8, explicitly. Literals are split after a hex escape where the next letter, such as
    // the "a" of "ais", would otherwise be read as another hex digit.
    std::string bytes;
    std::string html;
  };
  const Case kCases[] = {
      // clang-format off
      {"markup",          "<a href=\"x\">&'",   "&lt;a href=&quot;x&quot;&gt;&amp;&#39;"},
      {"crlf",            "one\r\ntwo\rthree",  "one\ntwo\nthree"},
      {"controls",        std::string("a\0b\x01\x7f" "c\td", 8), "abc\td"},
      {"utf-8 kept",      "Fran\xC3\xA7" "ais",  "Fran\xC3\xA7" "ais"},
      {"latin-1 byte",    "Fran\xE7" "ais",      "Fran\xC3\xA7" "ais"},
      {"overlong",        "\xC0\xAF",            "\xC3\x80\xC2\xAF"},
      {"cut sequence",    "\xE2\x82",            "\xC3\xA2\xC2\x82"},
      {"surrogate",       "\xED\xA0\x80",        "\xC3\xAD\xC2\xA0\xC2\x80"},
      // clang-format on
  };
  for (const Case& c : kCases) EXPECT_EQ(html_escape(c.bytes), c.html) << c.id;
}

// A dialog with one control of each kind that takes answers: edit 1, check
// 2, radio group 3 and 4 between markers, list 5, multiple list 6, drop-down 7.
Dialog every_kind() {
  // Form fields count the items from 0 with the markers included: edit 0, check 1, opening marker
  // 2, radio buttons 3 and 4, closing marker 5, lists 6 and 7, drop-down 8. The tests build their
  // field names from these positions, so an item added in the middle shifts the ones after it.
  Dialog d;
  d.create("All", Rect{0, 0, 100, 100});
  d.add_item(ItemKind::Edit, 1001, {}, 0, "");
  d.limit_text(1001, 4);
  d.add_item(ItemKind::Check, 1002, {}, 0, "box");
  // This static control carries the group style and so opens the radio group; group_field(2) names
  // the group by this position. The second marker below ends the group before the lists.
  d.add_item(ItemKind::Static, 64536, {}, kStyleGroup, "");
  d.add_item(ItemKind::Radio, 1003, {}, 0, "a");
  d.add_item(ItemKind::Radio, 1004, {}, 0, "b");
  d.add_item(ItemKind::Static, 64536, {}, kStyleGroup, "");
  d.add_item(ItemKind::ListBox, 1005, {}, kStyleListSort, "");
  d.add_item(ItemKind::ListBox, 1006, {}, kStyleListSort | kStyleListMultiple, "");
  d.add_item(ItemKind::ComboBox, 1007, {}, 0, "");
  // The entries go in out of alphabetical order on purpose. The two sorted lists then hold apple
  // at 0 and pear at 1, while the unsorted drop-down keeps pear at 0, so the same posted "0" picks
  // different entries.
  for (const char* entry : {"pear", "apple"}) {
    d.add_list_string(1005, entry);
    d.add_list_string(1006, entry);
    d.add_combo_string(1007, entry);
  }
  // Button b is the default, so a test can tell a group that the form changed from one it left
  // alone.
  d.set_check(1004);
  d.add_item(ItemKind::Button, 1, {}, 0, "OK");
  return d;
}

// A form read under Windows 1252, with nothing refused.
Answers read_form(const Dialog& d, const FormFields& fields) {
  // Two kinds of refusal are kept apart: a text the code page cannot hold lands in this list,
  // while a value that does not fit the dialog makes answers_from_form throw FormError, which
  // passes through to the caller.
  RefusedTexts refused;
  Answers answers = answers_from_form(d, fields, CodePage::named("1252"), refused);
  EXPECT_TRUE(refused.empty());
  return answers;
}

TEST(DialogForm, AFormIsReadIntoAnswersOfEveryKind) {
  const Dialog d = every_kind();
  // A group's value is the position of the chosen button, so "3" means control 1003. A
  // multiple-selection list posts its field once for each chosen entry, which is why
  // control_field(7) stands here twice.
  const FormFields fields = {
      // clang-format off
      {control_field(0), "abc"}, {control_field(1), "1"}, {group_field(2), "3"},
      {control_field(6), "0"},   {control_field(7), "0"}, {control_field(7), "1"},
      {control_field(8), "0"},   {kCloseField, "1"},
      // clang-format on
  };
  // The answers go into a copy, so d stays as it was when the form was made and can still be used
  // to read the close field.
  Dialog filled = d;
  apply_answers(filled, read_form(d, fields), CodePage::named("1252"));
  std::string text;
  filled.get_text(1001, text);
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(filled.get_check(1002), 1);
  EXPECT_EQ(filled.get_check(1003), 1);
  EXPECT_EQ(filled.get_check(1004), 0);
  EXPECT_EQ(filled.get_selected(1005), 0) << "apple, sorted first";
  EXPECT_EQ(filled.get_sel_count(1006), 2);
  EXPECT_EQ(filled.find(1007)->entries()[filled.get_selected(1007)], "pear") << "file order";
  // The close field holds the control number of the button pressed, here 1 for OK, and that number
  // is the end code.
  EXPECT_EQ(end_code_from_form(d, fields), 1);
}

TEST(DialogForm, ControlsLeftEmptyPostNothing) {
  const Dialog d = every_kind();
  Dialog filled = d;
  // An empty form is what a browser sends when no box is checked and nothing is chosen. Absence
  // therefore has to count as an answer: a missing group field clears button 1004 instead of
  // leaving the default on.
  apply_answers(filled, read_form(d, {}), CodePage::named("1252"));
  EXPECT_EQ(filled.get_check(1002), 0) << "an unchecked box";
  EXPECT_EQ(filled.get_check(1004), 0) << "no radio button chosen turns off the default";
  EXPECT_EQ(filled.get_selected(1005), kNoSelection);
  EXPECT_EQ(filled.get_sel_count(1006), 0);
  EXPECT_EQ(filled.get_selected(1007), kNoSelection);
}

TEST(DialogForm, FieldsThatDoNotFitAreRefused) {
  const Dialog d = every_kind();
  // Columns: id, the field, its value.
  struct Case {
    const char* id;
    std::string name;
    std::string value;
  };
  // Both lists and the drop-down have two entries, so "2" is the first index past the end.
  // Position 1 is the check box, outside the group that opens at 2. The 64 characters go so far
  // beyond the edit's limit of 4 that the form is refused, whereas a text slightly over its limit
  // is cut.
  const Case kCases[] = {
      // clang-format off
      {"entry past the end",      control_field(6), "2"},
      {"entry not a number",      control_field(6), "apple"},
      {"negative entry",          control_field(8), "-1"},
      {"radio of another group",  group_field(2),   "1"},
      {"radio out of range",      group_field(2),   "99"},
      {"text beyond any limit",   control_field(0), std::string(64, 'x')},
      // clang-format on
  };
  for (const Case& c : kCases) EXPECT_THROW(read_form(d, {{c.name, c.value}}), FormError) << c.id;
  // Columns: id, close value.
  const std::pair<const char*, const char*> kCloses[] = {
      {"no such button", "2"}, {"not a number", "OK"}, {"empty", ""}};
  for (const auto& [id, value] : kCloses) EXPECT_THROW(end_code_from_form(d, {{kCloseField, value}}), FormError) << id;
}

TEST(DialogPage, EveryTextOfTheModuleIsDecodedFromTheCodePage) {
  // Columns: code page, the bytes of "Café" in it, as the page shows them.
  struct Case {
    const char* page;
    std::string bytes;
    std::string shown;
  };
  const Case kCases[] = {
      // clang-format off
      {"437",   "Caf\x82",     "Caf\xC3\xA9"},
      {"1252",  "Caf\xE9",     "Caf\xC3\xA9"},
      {"865",   "Caf\x82",     "Caf\xC3\xA9"},
      {"UTF-8", "Caf\xC3\xA9", "Caf\xC3\xA9"},
      {"UTF-8", "Caf\xE9",     "Caf\xEF\xBF\xBD"},  // a 1252 byte is no UTF-8
      // clang-format on
  };
  for (const Case& c : kCases) {
    Dialog d;
    d.create(c.bytes, Rect{0, 0, 100, 100});
    // Each text ends in a mark of its own, and the dialog's caption has none. The search below
    // joins that mark to the closing tag, so a failure tells which kind of element was not
    // decoded.
    d.add_item(ItemKind::Static, 65535, {0, 0, 30, 10}, 0, c.bytes + "!");
    d.add_item(ItemKind::Edit, 1001, {40, 0, 40, 22}, 0, c.bytes + "?");  // two lines: a <textarea>
    d.add_item(ItemKind::ListBox, 1002, {}, 0, "");
    d.add_list_string(1002, c.bytes + ".");
    d.add_item(ItemKind::Check, 1003, {}, 0, c.bytes + ";");
    d.add_item(ItemKind::Button, 1, {}, 0, c.bytes + "*");
    // The encoding changes but the character shown does not: byte 82 in code pages 437 and 865 and
    // byte E9 in 1252 are all é. E9 alone is no UTF-8, so under UTF-8 the page shows U+FFFD in its
    // place.
    const std::string html = dialog_form_html(d, CodePage::named(c.page), "t", "d");
    for (const char* end : {"</h1>", "!</label>", "?</textarea>", ".</option>", ";</span>", "*</button>"})
      EXPECT_NE(html.find(c.shown + end), std::string::npos) << c.page << " " << end << "\n" << html;
  }
}

TEST(DialogPage, ThePageScriptLearnsWhatTheCodePageHolds) {
  Dialog d;
  d.create("x", Rect{0, 0, 100, 100});
  // The 17 is the length of the searched text, data-repertoire=" with its quote, so the result
  // starts at the first character held. It ends at the next plain quote, which works because a
  // quote inside the value is written as &quot;.
  const auto repertoire = [&](const char* page) {
    const std::string html = dialog_form_html(d, CodePage::named(page), "t", "d");
    const std::size_t at = html.find("data-repertoire=\"");
    return at == std::string::npos ? std::string("(none)") : html.substr(at + 17, html.find('"', at + 17) - at - 17);
  };
  const std::string latin = repertoire("1252");
  EXPECT_NE(latin.find("\xC3\xB8"), std::string::npos) << "ø";
  EXPECT_NE(latin.find("\xE2\x82\xAC"), std::string::npos) << "€";
  EXPECT_EQ(latin.find("\xEF\xBF\xBD"), std::string::npos) << "the undefined bytes are no characters";
  EXPECT_NE(latin.find("&quot;"), std::string::npos) << "escaped in the attribute";
  const std::string dos = repertoire("437");
  EXPECT_NE(dos.find("\xC3\xA9"), std::string::npos) << "é";
  EXPECT_EQ(dos.find("\xC3\xB8"), std::string::npos) << "no ø in 437";
  // Under UTF-8 the page carries no list of characters and instead a data-counts attribute,
  // checked next.
  EXPECT_EQ(repertoire("UTF-8"), "(none)");
  EXPECT_NE(dialog_form_html(d, CodePage::named("UTF-8"), "t", "d").find("data-counts=\"utf-8\""), std::string::npos);
}

TEST(DialogForm, ATextTheCodePageCannotHoldIsRefusedAndTheRestIsEncoded) {
  Dialog d;
  d.create("x", Rect{0, 0, 100, 100});
  d.add_item(ItemKind::Edit, 1001, {0, 0, 40, 22}, 0, "");
  d.limit_text(1001, 20);
  d.add_item(ItemKind::Edit, 1002, {0, 30, 40, 22}, 0, "");
  d.limit_text(1002, 20);
  RefusedTexts refused;
  const Answers answers =
      answers_from_form(d, {{control_field(0), "Troms\xC3\xB8 \xE2\x82\xAC"}, {control_field(1), "caf\xC3\xA9"}},
                        CodePage::named("865"), refused);
  // The typed text holds ø as well, which code page 865 has, so the message names the euro sign
  // alone.
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].index, 0u);
  EXPECT_EQ(refused[0].typed, "Troms\xC3\xB8 \xE2\x82\xAC");
  EXPECT_EQ(refused[0].message, "\"\xE2\x82\xAC\" (U+20AC) is not in code page 865");
  ASSERT_EQ(answers.size(), 1u) << "the refused box gives no answer";
  // The two lists number differently: a refused text has the item's position from 0, an answer the
  // item's number from 1. The second edit is therefore position 1 in the form and 2 here.
  EXPECT_EQ(answers[0].first, 2);
  EXPECT_EQ(std::get<std::string>(answers[0].second), "caf\x82");

  // The refused text shows in its box as typed, its message in the note.
  const std::string html = dialog_form_html(d, CodePage::named("865"), "t", "d", refused);
  EXPECT_NE(html.find("aria-invalid=\"true\""), std::string::npos);
  // An HTML parser drops one line feed directly after <textarea>. The page writes one there, so a
  // text that itself starts with a line break does not lose it.
  EXPECT_NE(html.find(">\nTroms\xC3\xB8 \xE2\x82\xAC</textarea>"), std::string::npos) << html;
  // The attribute after aria-live decides: "style" follows for the note that is shown, "hidden"
  // for the other box's note.
  EXPECT_NE(html.find("id=\"c0-note\" aria-live=\"polite\" style"), std::string::npos) << "shown, not hidden: " << html;
  EXPECT_NE(html.find("id=\"c1-note\" aria-live=\"polite\" hidden"), std::string::npos) << html;
}

TEST(DialogForm, ABoxLeftAsTheModuleSetItKeepsItsWholeText) {
  // Columns: id, text the module set, the box's limit, text posted, text the box then holds.
  struct Case {
    const char* id;
    std::string set;
    std::uint16_t limit;
    std::string posted;
    std::string holds;
  };
  // The posted text is compared with the text as the page showed it, in UTF-8 and with line breaks
  // as CR LF. If they are equal the box keeps its own bytes, even beyond the limit; otherwise the
  // new text is encoded and cut. "Southern Lights" has 15 characters, so a limit of 12 leaves
  // "Southern Lig".
  const Case kCases[] = {
      // clang-format off
      {"longer than its limit",      "Northern Lights", 12, "Northern Lights", "Northern Lights"},
      {"line breaks come as CR LF",  "one\r\ntwo",      4,  "one\r\ntwo",      "one\r\ntwo"},
      {"a lone line feed it set",    "one\ntwo",        4,  "one\r\ntwo",      "one\ntwo"},
      {"a Latin-1 byte shown UTF-8", "caf\xE9",         2,  "caf\xC3\xA9",     "caf\xE9"},
      {"changed: cut at the limit",  "Northern Lights", 12, "Southern Lights", "Southern Lig"},
      {"emptied",                    "Northern Lights", 12, "",                ""},
      // clang-format on
  };
  for (const Case& c : kCases) {
    Dialog d;
    d.create("T", Rect{0, 0, 100, 100});
    d.add_item(ItemKind::Edit, 1001, {0, 0, 40, 22}, 0, "");  // two lines: it may hold line breaks
    d.limit_text(1001, c.limit);
    // The limit binds what the caller types and not what is set here: the 15 characters of
    // "Northern Lights" stay whole under a limit of 12.
    d.set_string(1001, c.set);
    Dialog filled = d;
    apply_answers(filled, read_form(d, {{control_field(0), c.posted}}), CodePage::named("1252"));
    std::string text;
    filled.get_text(1001, text);
    EXPECT_EQ(text, c.holds) << c.id;
  }
}

// The name the page gives control n: the text of its <label for>, of its
// group's <legend>, or a check box's own; "" where the page calls it "Item n".
std::string name_on_page(const std::string& html, int number) {
  const std::size_t at = html.find("data-item=\"" + std::to_string(number) + "\"");
  // Results in parentheses are failures that no expected name should equal. They stay distinct
  // from "", which means the control is there but has no name of its own.
  if (at == std::string::npos) return "(no control)";
  // The attribute is somewhere inside the tag, so the tag is cut out from the last "<" before it
  // up to the next ">". The kind of control is then read from that piece alone.
  const std::size_t start = html.rfind('<', at);
  const std::string tag = html.substr(start, html.find('>', at) - start);
  std::smatch m;
  if (tag.find("type=\"checkbox\"") != std::string::npos) {
    const std::size_t span = html.find("<span>", at) + 6;
    return html.substr(span, html.find("</span>", span) - span);
  }
  if (tag.find("type=\"radio\"") != std::string::npos) {
    // The nearest <fieldset before the button is its group, so the first legend after that point
    // is the group's. A legend whose attributes contain "unseen" counts as no name.
    const std::string group = html.substr(html.rfind("<fieldset", at));
    if (!std::regex_search(group, m, std::regex("<legend([^>]*)>([^<]*)</legend>"))) return "(no legend)";
    return m[1].str().find("unseen") != std::string::npos ? "" : m[2].str();
  }
  if (!std::regex_search(tag, m, std::regex(" id=\"(c\\d+)\""))) return "(no id)";
  // The label is matched by the control's id and has to stand directly before the next tag, with
  // just a line feed between them.
  const std::regex label("<label[^>]*for=\"" + m[1].str() + "\"[^>]*>([^<]*)</label>\n<");
  if (std::regex_search(html, m, label)) return m[1].str();
  return tag.find("aria-label=\"Item " + std::to_string(number) + "\"") != std::string::npos ? "" : "(unnamed)";
}

// The labelling rule's table (tests/support/label_layouts.h), as the page
// names each control; the terminal's tests run the same table.
TEST(DialogPage, EveryControlIsNamedByTheTextTheRuleGivesIt) {
  // A failure names the layout and the item and prints the page, since one table feeds many
  // layouts through the same check.
  for (const label_layouts::Layout& layout : label_layouts::kLayouts) {
    const std::string html = dialog_form_html(label_layouts::dialog_of(layout), CodePage::named("1252"), "", "");
    for (const label_layouts::Named& named : layout.names)
      EXPECT_EQ(name_on_page(html, named.number), named.name) << layout.id << ", item " << named.number << "\n" << html;
  }
}

TEST(DialogPage, EnterClosesWithOkWhateverButtonTheScriptMadeFirst) {
  Dialog d;
  d.create("T", Rect{0, 0, 200, 100});
  d.add_item(ItemKind::Button, 2, {10, 80, 40, 15}, 0, "Cancel");
  d.add_item(ItemKind::Check, 1001, {10, 10, 80, 8}, 0, "Box");
  std::string html = dialog_form_html(d, CodePage::named("1252"), "", "");
  // Browsers take the first submit button of a form when Enter is pressed, and if that one is
  // disabled they submit nothing. The page therefore puts a hidden button with value 1 ahead of
  // the others, so that Cancel, first in the dialog here, is not what Enter presses.
  const std::regex first_button("<button type=\"submit\"[^>]*>");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(html, m, first_button));
  EXPECT_EQ(m.str(),
            "<button type=\"submit\" class=\"default\" name=\"close\" value=\"1\" disabled tabindex=\"-1\" hidden>")
      << "without OK, Enter closes nothing";
  d.add_item(ItemKind::Button, 1, {100, 80, 40, 15}, 0, "OK");
  html = dialog_form_html(d, CodePage::named("1252"), "", "");
  // The matches in m point into html, which was just replaced, so the search has to run again
  // before m is read.
  ASSERT_TRUE(std::regex_search(html, m, first_button));
  EXPECT_EQ(m.str(), "<button type=\"submit\" class=\"default\" name=\"close\" value=\"1\" tabindex=\"-1\" hidden>");
}

TEST(DialogPage, AListBoxShowsWholeEntriesAndScrollsForTheRest) {
  // Columns: height in dialog units, entries it shows (8 units each, past a border).
  const std::pair<std::uint16_t, int> kCases[] = {{56, 6}, {57, 7}, {45, 5}, {40, 4}, {8, 2}};
  for (const auto& [height, rows] : kCases) {
    Dialog d;
    d.create("T", Rect{0, 0, 200, 100});
    d.add_item(ItemKind::ListBox, 1001, {10, 10, 80, height}, kStyleListSort, "");
    const std::string html = dialog_form_html(d, CodePage::named("1252"), "", "");
    EXPECT_NE(html.find("size=\"" + std::to_string(rows) + "\""), std::string::npos) << height << "\n" << html;
    EXPECT_NE(html.find("--rows:" + std::to_string(rows) + "\""), std::string::npos) << height;
  }
}

}  // namespace
