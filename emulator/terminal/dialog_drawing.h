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

// A narrow window shows part of a dialog wider than itself, from canvas
// column `first` on, `columns` wide. Static texts it would cut at its sides
// are drawn again within the part of their box that shows, from its start
// and cut at their end with an ellipsis, never cut to their last letters.
void fit_texts_to_view(Drawing& drawing, const DialogState& state, const DialogLayout& layout, const DialogTexts& texts,
                       Charset charset, int first, int columns);

// The caption as a title bar `width` wide: centred, cut with an ellipsis
// where it is longer. The view keeps it on its top row when the dialog is
// scrolled, so that a window made smaller never loses it.
Grid title_bar(std::u32string_view caption, int width, Charset charset);

// The start of a line of items parted by two blanks ("Tab: next item  Enter:
// OK") that fits `width`: whole items only, or the width's first characters
// when not even the first fits.
std::u32string fit_items(std::u32string_view line, std::size_t width);

}  // namespace ventarw::terminal
