// The script's layout on character cells. A dialog unit is a quarter of a
// character's width and an eighth of its height, so a position is x/4
// columns and y/8 rows, rounded; sizes follow what each control shows (a
// line of an edit box, the whole entries of a list). Where rounding brings
// two items onto the same cells that do not overlap in the script, the
// lower one moves down.
#pragma once

#include "emulator/core/control_labels.h"
#include "emulator/core/dialog.h"

#include <cstddef>
#include <vector>

namespace ventarw::terminal {

// Cells of the dialog's inside (below its caption, within its border).
struct Box {
  int column = 0, row = 0, width = 0, height = 0;
  int right() const { return column + width; }
  int bottom() const { return row + height; }
  bool operator==(const Box&) const = default;
};

struct DialogLayout {
  int columns = 0, rows = 0;        // the inside, large enough for every item
  std::vector<Box> boxes;           // one per item; empty (width 0) for what shows nothing
  std::vector<Box> open;            // per item: a drop-down list's open list, under its box
  std::vector<std::size_t> labels;  // per item: the text that names it (control_labels.h), or kNoLabel
};

DialogLayout lay_out(const Dialog& dialog);

// Rows of entries a list box shows: its height less its border, in entries
// of 8 units, two at least, as the web page keeps it.
int list_rows(const DialogItem& item);
// Lines an edit box shows: one for a box 13 units high, else 11 units a line.
int edit_lines(const DialogItem& item);
bool shows_nothing(const DialogItem& item);

}  // namespace ventarw::terminal
