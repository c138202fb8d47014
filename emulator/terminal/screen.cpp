// The grid and its renderer. Only SGR, cursor moves, erase and the cursor's
// visibility are sent: what every ANSI terminal program knows. The cell at
// the bottom right is never written, since on some terminals writing it
// scrolls the screen a line.
#include "emulator/terminal/screen.h"

#include "emulator/terminal/charset.h"

#include <algorithm>

namespace ventarw::terminal {

namespace {

// How each look is drawn. Columns: look, SGR with colours, SGR without.
struct LookStyle {
  Look look;
  const char* colour;
  const char* plain;
};
constexpr LookStyle kLookStyles[] = {
    // clang-format off
    {Look::Screen,      "0",         "0"},
    {Look::Dialog,      "0;30;47",   "0"},
    {Look::Frame,       "0;34;47",   "0"},
    {Look::Title,       "0;1;37;44", "0;7"},
    {Look::Field,       "0;30;46",   "0;7"},
    {Look::FieldFocus,  "0;30;43",   "0;1;7"},
    {Look::Entry,       "0;1;37;44", "0"},
    {Look::EntryFocus,  "0;1;30;43", "0;1"},
    {Look::Button,      "0;37;44",   "0"},
    {Look::ButtonFocus, "0;1;30;43", "0;1;7"},
    {Look::Status,      "0;30;46",   "0;7"},
    {Look::Alert,       "0;1;37;41", "0;1;7"},
    {Look::Box,         "0;1;37;41", "0"},
    // clang-format on
};

const LookStyle& style_of(Look look) {
  for (const LookStyle& row : kLookStyles)
    if (row.look == look) return row;
  return kLookStyles[0];
}

// The line-drawing characters of a frame: corners, then the sides.
constexpr char32_t kTopLeft = U'┌', kTopRight = U'┐', kBottomLeft = U'└', kBottomRight = U'┘';
constexpr char32_t kHorizontal = U'─', kVertical = U'│';

// Unchanged cells a diff writes again rather than moving the cursor past
// them: a move takes about as many bytes.
constexpr unsigned kRewriteGap = 4;

void move_to(std::string& out, unsigned column, unsigned row) {
  out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

}  // namespace

Grid::Grid(unsigned columns, unsigned rows, Look look)
    : columns_(columns), rows_(rows), cells_(std::size_t{columns} * rows, Cell{U' ', look}) {}

void Grid::put(int column, int row, char32_t character, Look look) {
  if (column < 0 || row < 0 || static_cast<unsigned>(column) >= columns_ || static_cast<unsigned>(row) >= rows_) return;
  // A control character would act on the terminal instead of showing.
  if (character < 0x20 || (character >= 0x7F && character <= 0x9F)) character = U' ';
  cells_[static_cast<std::size_t>(row) * columns_ + static_cast<unsigned>(column)] = Cell{character, look};
}

void Grid::text(int column, int row, std::u32string_view characters, Look look, int width) {
  const std::size_t count =
      width < 0 ? characters.size() : std::min<std::size_t>(characters.size(), static_cast<std::size_t>(width));
  for (std::size_t i = 0; i < count; ++i) {
    const long at = long{column} + static_cast<long>(i);
    if (at >= static_cast<long>(columns_)) break;
    put(static_cast<int>(at), row, characters[i], look);
  }
}

void Grid::fill(int column, int row, int width, int height, Look look, char32_t character) {
  const int left = std::max(column, 0), top = std::max(row, 0);
  const int right = static_cast<int>(std::min<long>(long{column} + width, columns_));
  const int bottom = static_cast<int>(std::min<long>(long{row} + height, rows_));
  for (int r = top; r < bottom; ++r)
    for (int c = left; c < right; ++c) put(c, r, character, look);
}

void Grid::frame(int column, int row, int width, int height, Look look) {
  if (width < 2 || height < 2) return;
  const int right = column + width - 1, bottom = row + height - 1;
  for (int c = column + 1; c < right; ++c) {
    put(c, row, kHorizontal, look);
    put(c, bottom, kHorizontal, look);
  }
  for (int r = row + 1; r < bottom; ++r) {
    put(column, r, kVertical, look);
    put(right, r, kVertical, look);
  }
  put(column, row, kTopLeft, look);
  put(right, row, kTopRight, look);
  put(column, bottom, kBottomLeft, look);
  put(right, bottom, kBottomRight, look);
}

void Grid::paste(const Grid& other, int column, int row, int from_row) {
  for (unsigned r = static_cast<unsigned>(std::max(from_row, 0)); r < other.rows(); ++r) {
    const long to_row = long{row} + static_cast<long>(r) - from_row;
    if (to_row >= static_cast<long>(rows_)) break;
    if (to_row < 0) continue;
    for (unsigned c = 0; c < other.columns(); ++c) {
      const Cell& cell = other.at(c, r);
      put(column + static_cast<int>(c), static_cast<int>(to_row), cell.character, cell.look);
    }
  }
}

std::vector<std::string> Grid::lines() const {
  std::vector<std::string> out;
  for (unsigned r = 0; r < rows_; ++r) {
    std::string line;
    for (unsigned c = 0; c < columns_; ++c) append_utf8(line, at(c, r).character);
    line.erase(line.find_last_not_of(' ') + 1);
    out.push_back(std::move(line));
  }
  return out;
}

std::string Renderer::render(const Grid& grid, std::optional<Position> cursor) {
  std::string out;
  const bool full = !shown_ || shown_->columns() != grid.columns() || shown_->rows() != grid.rows();
  if (full) out += "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
  std::optional<Look> look;  // as the terminal has it, once this call has set it
  std::optional<Position> at;
  bool wrote = false;
  for (unsigned r = 0; r < grid.rows(); ++r) {
    const unsigned last = r + 1 == grid.rows() ? grid.columns() - 1 : grid.columns();
    for (unsigned c = 0; c < last; ++c) {
      const Cell& cell = grid.at(c, r);
      if (!full && shown_->at(c, r) == cell) continue;
      if (!wrote && !full) out += "\x1b[?25l";
      wrote = true;
      // Close behind the cursor on this row: write the unchanged cells
      // between rather than move.
      if (at && at->row == r && at->column < c && c - at->column <= kRewriteGap) {
        for (unsigned k = at->column; k < c; ++k) {
          const Cell& between = grid.at(k, r);
          if (look != between.look) {
            out += "\x1b[" + std::string(colour_ ? style_of(between.look).colour : style_of(between.look).plain) + "m";
            look = between.look;
          }
          append_character(out, between.character, charset_);
        }
      } else if (!at || *at != Position{c, r}) {
        move_to(out, c, r);
      }
      if (look != cell.look) {
        out += "\x1b[" + std::string(colour_ ? style_of(cell.look).colour : style_of(cell.look).plain) + "m";
        look = cell.look;
      }
      append_character(out, cell.character, charset_);
      at = Position{c + 1, r};
    }
  }
  const bool cursor_changed = full || wrote || cursor != cursor_;
  if (cursor_changed) {
    if (cursor) {
      move_to(out, std::min(cursor->column, grid.columns() - 1), std::min(cursor->row, grid.rows() - 1));
      out += "\x1b[?25h";
    } else if (!full && !wrote) {
      out += "\x1b[?25l";
    }
  }
  shown_ = grid;
  cursor_ = cursor;
  return out;
}

}  // namespace ventarw::terminal
