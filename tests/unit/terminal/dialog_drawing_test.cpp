// The dialog drawn on cells: which text the terminal draws as the name of
// the focused control, over the labelling rule's table the web page's tests
// run too.
#include "emulator/terminal/dialog_drawing.h"

#include "emulator/terminal/charset.h"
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

}  // namespace
