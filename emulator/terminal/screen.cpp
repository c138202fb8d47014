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

std::string number(unsigned n) { return std::to_string(n); }

// A move of the cursor by a count in one direction (A up, B down, C right,
// D left); a count of one is left out.
std::string step(unsigned count, char direction) {
  if (count == 0) return "";
  return "\x1b[" + (count == 1 ? std::string() : number(count)) + direction;
}

// The shortest bytes that take the cursor from `from` (unknown: none) to
// `to`, with what every ANSI terminal knows: the absolute move, or moves by
// rows and columns (backspace for a column or two to the left). Line feeds
// and carriage returns are never used: a telnet line or a terminal's modes
// may add to them.
std::string move(std::optional<Position> from, Position to) {
  std::string best = "\x1b[" +
                     (to.row == 0 && to.column == 0 ? std::string()
                      : to.column == 0              ? number(to.row + 1)
                                                    : number(to.row + 1) + ";" + number(to.column + 1)) +
                     "H";
  if (!from) return best;
  std::string relative = from->row > to.row ? step(from->row - to.row, 'A') : step(to.row - from->row, 'B');
  if (to.column > from->column) {
    relative += step(to.column - from->column, 'C');
  } else if (to.column < from->column) {
    const unsigned back = from->column - to.column;
    relative += back <= 2 ? std::string(back, '\b') : step(back, 'D');
  }
  return relative.size() < best.size() ? relative : best;
}

const char* sgr_of(Look look, bool colour) { return colour ? style_of(look).colour : style_of(look).plain; }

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

void Renderer::set_look(std::string& out, Look look) {
  if (look_ == look) return;
  out += "\x1b[" + std::string(sgr_of(look, colour_)) + "m";
  look_ = look;
}

std::string Renderer::render(const Grid& grid, std::optional<Position> cursor) {
  std::string out;
  if (!shown_ || shown_->columns() != grid.columns() || shown_->rows() != grid.rows()) {
    // A cleared screen is a grid of blank cells in the plain look (the
    // screen's own, SGR 0): only what differs from it is drawn.
    out += "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
    shown_ = Grid(grid.columns(), grid.rows(), Look::Screen);
    at_ = Position{0, 0};
    look_ = Look::Screen;
    visible_ = false;
  }
  for (unsigned r = 0; r < grid.rows(); ++r) {
    const unsigned last = r + 1 == grid.rows() ? grid.columns() - 1 : grid.columns();
    for (unsigned c = 0; c < last; ++c) {
      const Cell& cell = grid.at(c, r);
      if (shown_->at(c, r) == cell) continue;
      if (!at_ || *at_ != Position{c, r}) {
        std::string way = move(at_, Position{c, r});
        // Close behind the cursor on this row: the unchanged cells between
        // written again, when that is shorter than the move.
        if (at_ && at_->row == r && at_->column < c) {
          std::string again;
          const std::optional<Look> before = look_;
          for (unsigned k = at_->column; k < c && again.size() < way.size(); ++k) {
            set_look(again, grid.at(k, r).look);
            append_character(again, grid.at(k, r).character, charset_);
          }
          if (again.size() < way.size())
            way = std::move(again);
          else
            look_ = before;
        }
        out += way;
      }
      set_look(out, cell.look);
      append_character(out, cell.character, charset_);
      // After the last column a terminal waits to wrap: where its cursor is
      // then differs between terminals.
      at_ = c + 1 < grid.columns() ? std::optional<Position>(Position{c + 1, r}) : std::nullopt;
    }
  }
  if (cursor) {
    const Position to{std::min(cursor->column, grid.columns() - 1), std::min(cursor->row, grid.rows() - 1)};
    if (at_ != to) out += move(at_, to);
    at_ = to;
    if (!visible_) out += "\x1b[?25h";
    visible_ = true;
  } else if (visible_) {
    out += "\x1b[?25l";
    visible_ = false;
  }
  shown_ = grid;
  return out;
}

}  // namespace ventarw::terminal
