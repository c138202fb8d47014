// The dialog drawn on cells: which text the terminal draws as the name of
// the focused control, over the labelling rule's table the web page's tests
// run too.
#include "emulator/terminal/dialog_drawing.h"

#include "emulator/terminal/charset.h"
#include "emulator/terminal/terminal_view.h"
#include "tests/support/label_layouts.h"

#include <gtest/gtest.h>

namespace {

using namespace ventarw;
using namespace ventarw::terminal;

// The text drawn in the caption's look below the caption: the name of the
// focused control.
std::string drawn_name(const Grid& canvas) {
  std::string name;
  for (unsigned row = 1; row < canvas.rows(); ++row)
    for (unsigned column = 0; column < canvas.columns(); ++column)
      if (canvas.at(column, row).look == Look::Title) append_utf8(name, canvas.at(column, row).character);
  return name;
}

std::string focused_control_text(const Dialog& d, const Stop& stop) { return d.items()[stop.item].text; }

TEST(DialogDrawing, TheFocusedControlsNameIsTheTextTheRuleGivesIt) {
  const CodePage page = CodePage::named("1252");
  for (const label_layouts::Layout& layout : label_layouts::kLayouts) {
    const Dialog dialog = label_layouts::dialog_of(layout);
    DialogState state(dialog, page);
    const DialogLayout cells = lay_out(dialog);
    const DialogTexts texts = shown_texts(dialog, "", page);
    for (const label_layouts::Named& named : layout.names) {
      std::optional<std::size_t> stop;
      for (std::size_t s = 0; s < state.stops().size(); ++s)
        if (dialog.items()[state.stops()[s].item].id == 1000 + named.number) stop = s;
      ASSERT_TRUE(stop) << layout.id << ", item " << named.number;
      state.set_focus(*stop);
      const std::string name = drawn_name(draw_dialog(state, cells, texts, Charset::Utf8).canvas);
      if (state.stops()[*stop].kind == StopKind::Check) {
        // A check box is named by its own text, beside its mark; no other text is.
        EXPECT_EQ(focused_control_text(dialog, state.stops()[*stop]), named.name) << layout.id;
        EXPECT_EQ(name, "") << layout.id;
      } else {
        EXPECT_EQ(name, named.name) << layout.id << ", item " << named.number;
      }
    }
  }
}

// The screen of a dialog 200 by 60 units on a terminal of this size.
std::vector<std::string> screen_of(const Dialog& d, unsigned columns = 80, unsigned rows = 24) {
  TerminalView view(d, "", CodePage::named("1252"), {columns, rows, Charset::Utf8, false});
  return view.screen_lines();
}

int row_of(const std::vector<std::string>& lines, const std::string& text) {
  for (std::size_t r = 0; r < lines.size(); ++r)
    if (lines[r].find(text) != std::string::npos) return static_cast<int>(r);
  return -1;
}

std::string shown(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

TEST(DialogDrawing, ATextWithinABoxsHeightStandsOnTheBoxsRow) {
  // Columns: id, the text's y; the box stands at y 40, 13 units high.
  const std::pair<const char*, std::uint16_t> kCases[] = {{"level", 42}, {"a little lower", 45}, {"higher", 36}};
  for (const auto& [id, y] : kCases) {
    Dialog d;
    d.create("Rows", Rect{0, 0, 200, 80});
    d.add_item(ItemKind::Static, 65535, Rect{10, y, 55, 10}, 0, "Name:");
    d.add_item(ItemKind::Edit, 1001, Rect{70, 40, 100, 13}, 0, "");
    d.set_string(1001, "ann");
    const std::vector<std::string> lines = screen_of(d);
    EXPECT_EQ(row_of(lines, "Name:"), row_of(lines, "ann")) << id << "\n" << shown(lines);
  }
}

TEST(DialogDrawing, TextsInAPanelStayInsideItsBorder) {
  // Columns: id, the text's rectangle and style; the panel is 5,5 200 by 26,
  // so that a text at its foot rounds onto the border's row.
  struct Case {
    const char* id;
    Rect rect;
    std::uint32_t style;
  };
  const Case kCases[] = {
      {"right-aligned at the bottom", {10, 22, 190, 9}, 2},
      {"left-aligned at the bottom", {10, 21, 100, 10}, 0},
      {"centred at the top", {10, 6, 190, 9}, 1},
  };
  for (const Case& c : kCases) {
    Dialog d;
    d.create("Panel", Rect{0, 0, 220, 60});
    d.add_item(ItemKind::Static, 65535, Rect{5, 5, 200, 26}, 0, "");
    d.add_item(ItemKind::Shade, 65535, Rect{5, 5, 200, 26}, 0x8000, "");
    d.add_item(ItemKind::Static, 65535, c.rect, c.style, "Total: 5");
    const std::vector<std::string> lines = screen_of(d);
    const int text = row_of(lines, "Total: 5");
    ASSERT_GE(text, 0) << c.id << "\n" << shown(lines);
    EXPECT_GT(text, row_of(lines, "\u250c")) << c.id << ": below the top border\n" << shown(lines);
    EXPECT_LT(text, row_of(lines, "\u2514")) << c.id << ": above the bottom border\n" << shown(lines);
    // Every border of the row is still drawn: the text covers none.
    const auto borders = [&](int row) {
      const std::string& line = lines[static_cast<std::size_t>(row)];
      std::size_t count = 0;
      for (std::size_t at = line.find("\u2502"); at != std::string::npos; at = line.find("\u2502", at + 1)) ++count;
      return count;
    };
    EXPECT_EQ(borders(text), 4u) << c.id << ": inside the side borders\n" << shown(lines);
  }
}

}  // namespace
