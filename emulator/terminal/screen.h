// The caller's screen as a grid of cells, and the bytes that bring a real
// terminal up to it: everything after a resize or at first, otherwise only
// the cells that changed, with the cursor moved the shortest way. Cells carry a look (what the cell is, not how it
// is drawn), which the renderer turns into colours or, on a terminal
// without them, into inverse video and bold.
#pragma once

#include "emulator/terminal/terminal_view.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ventarw::terminal {

enum class Look : std::uint8_t {
  Screen,      // around the dialog
  Dialog,      // the dialog's face and its texts
  Frame,       // the dialog's border and panels
  Title,       // the caption bar
  Field,       // an edit box, a list, a closed drop-down list
  FieldFocus,  // the one the caller is in
  Entry,       // a list entry that is chosen
  EntryFocus,  // the entry the caller is on
  Button,
  ButtonFocus,
  Status,  // the bottom line: keys, or what was refused
  Alert,   // a refusal on the status line
  Box,     // a message box over the dialog
};

struct Cell {
  char32_t character = U' ';
  Look look = Look::Screen;
  bool operator==(const Cell&) const = default;
};

struct Position {
  unsigned column = 0, row = 0;
  bool operator==(const Position&) const = default;
};

class Grid {
 public:
  Grid(unsigned columns, unsigned rows, Look look = Look::Screen);

  unsigned columns() const { return columns_; }
  unsigned rows() const { return rows_; }
  const Cell& at(unsigned column, unsigned row) const { return cells_[std::size_t{row} * columns_ + column]; }

  // Writing clipped to the grid: columns and rows may lie off it on any side.
  void put(int column, int row, char32_t character, Look look);
  // Characters from `column` on, at most `width` of them (the rest of the
  // row when width < 0).
  void text(int column, int row, std::u32string_view characters, Look look, int width = -1);
  void fill(int column, int row, int width, int height, Look look, char32_t character = U' ');
  // A box with line-drawing borders; inside is left as it is.
  void frame(int column, int row, int width, int height, Look look);
  // Another grid's cells with its top left at (column, row), clipped.
  void paste(const Grid& other, int column, int row, int from_row = 0);

  // The rows as text, trailing blanks dropped: for tests and screenshots.
  std::vector<std::string> lines() const;

 private:
  unsigned columns_, rows_;
  std::vector<Cell> cells_;
};

class Renderer {
 public:
  Renderer(Charset charset, bool colour) : charset_(charset), colour_(colour) {}

  // The bytes that make the terminal show `grid`, leaving the cursor at
  // `cursor` (hidden when there is none): after the first call, only the
  // runs of cells that changed, each reached the shortest way, in the look
  // the terminal was left in when that is the cell's.
  std::string render(const Grid& grid, std::optional<Position> cursor);
  // The next render draws everything (after a resize, or when the terminal
  // was written to otherwise).
  void invalidate() { shown_.reset(); }

 private:
  void set_look(std::string& out, Look look);

  Charset charset_;
  bool colour_;
  std::optional<Grid> shown_;
  // The terminal as the last render left it: its cursor (unknown after the
  // last column was written), its look, and whether the cursor shows.
  std::optional<Position> at_;
  std::optional<Look> look_;
  bool visible_ = false;
};

}  // namespace ventarw::terminal
