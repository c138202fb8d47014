// Drawing a dialog on cells: its border with the caption as a title bar,
// static texts wrapped in their box with their alignment, panels as boxes,
// and each control as the caller has left it, the focused one marked.
#pragma once

#include "emulator/core/code_page.h"
#include "emulator/terminal/dialog_layout.h"
#include "emulator/terminal/dialog_state.h"
#include "emulator/terminal/screen.h"

#include <optional>
#include <string>
#include <vector>

namespace ventarw::terminal {

// The module's texts as the caller reads them, decoded once from the code
// page: line breaks as LF, no other control character.
struct DialogTexts {
  std::u32string caption;
  std::vector<std::u32string> texts;                 // per item
  std::vector<std::vector<std::u32string>> entries;  // per item
};
// The caption is the dialog's, else the title the module gave, else
// "Questionnaire", as the page's title.
DialogTexts shown_texts(const Dialog& dialog, const std::string& title, const CodePage& page);

struct Drawing {
  Grid canvas{1, 1};              // the dialog with its border: the inside starts at (1, 1)
  std::optional<Position> caret;  // where the caller types, on the canvas
  Box focus;                      // the focused item's cells on the canvas, to keep in view
};

Drawing draw_dialog(const DialogState& state, const DialogLayout& layout, const DialogTexts& texts, Charset charset);

// The rows of a text in a box `width` wide: broken at its line breaks and,
// between words where it can, at the width.
std::vector<std::u32string> wrap_text(std::u32string_view text, std::size_t width);

}  // namespace ventarw::terminal
