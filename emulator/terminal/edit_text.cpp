// Editing and wrapping. A row of a box of several lines ends at a line
// break or at the box's width; a row filled to the width is followed by
// the next, so that the caret after its last character has a cell.
#include "emulator/terminal/edit_text.h"

#include "emulator/core/box_text.h"

#include <algorithm>

namespace ventarw::terminal {

EditText::EditText(std::u32string text, std::size_t limit, bool multi_line, bool counts_bytes)
    : text_(std::move(text)),
      original_(text_),
      caret_(0),
      limit_(limit),
      multi_line_(multi_line),
      counts_bytes_(counts_bytes) {
  for (const char32_t c : text_) units_ += units_of(c);
  caret_ = text_.size();
}

std::size_t EditText::units_of(char32_t c) const {
  if (c == U'\n') return 2;
  if (!counts_bytes_ || c < 0x80) return 1;
  return c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

bool EditText::insert(char32_t c) {
  if (!character_refusal(c, !multi_line_).empty() || units_ + units_of(c) > limit_) return false;
  text_.insert(text_.begin() + static_cast<std::ptrdiff_t>(caret_), c);
  units_ += units_of(c);
  ++caret_;
  return true;
}

void EditText::backspace() {
  if (caret_ == 0) return;
  --caret_;
  erase();
}

void EditText::erase() {
  if (caret_ >= text_.size()) return;
  units_ -= units_of(text_[caret_]);
  text_.erase(caret_, 1);
}

void EditText::left() {
  if (caret_ > 0) --caret_;
}

void EditText::right() {
  if (caret_ < text_.size()) ++caret_;
}

std::vector<EditText::Row> EditText::rows(std::size_t width) const {
  if (!multi_line_ || width == 0) return {Row{0, text_.size()}};
  std::vector<Row> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t line_end = std::min(text_.find(U'\n', start), text_.size());
    // A line of the text, in rows of the box's width.
    std::size_t at = start;
    do {
      const std::size_t length = std::min(width, line_end - at);
      out.push_back(Row{at, length});
      at += length;
    } while (at < line_end || (at == line_end && out.back().length == width));
    if (line_end == text_.size()) break;
    start = line_end + 1;
  }
  return out;
}

std::pair<std::size_t, std::size_t> EditText::caret_place(std::size_t width) const {
  const std::vector<Row> all = rows(width);
  for (std::size_t r = 0; r < all.size(); ++r) {
    const Row& row = all[r];
    // The caret at the end of a full row belongs to the row after it.
    const bool last_of_line = r + 1 == all.size() || all[r + 1].start != row.start + row.length;
    if (caret_ >= row.start && (caret_ < row.start + row.length || (caret_ == row.start + row.length && last_of_line)))
      return {r, caret_ - row.start};
  }
  return {all.size() - 1, all.back().length};
}

std::size_t EditText::scroll_to_caret(std::size_t span, std::size_t caret_at) const {
  if (span == 0) return scroll_ = caret_at;
  if (caret_at < scroll_) scroll_ = caret_at;
  if (caret_at >= scroll_ + span) scroll_ = caret_at - span + 1;
  return scroll_;
}

void EditText::place_caret(std::size_t row, std::size_t column, std::size_t width) {
  const std::vector<Row> all = rows(width);
  const std::size_t at = std::min(row, all.size() - 1);
  const Row& r = all[at];
  caret_ = r.start + std::min(column, r.length);
  // The end of a row the next one continues is the start of that one: the
  // caret stays on this row before its last character.
  const bool continued = at + 1 < all.size() && all[at + 1].start == r.start + r.length;
  if (continued && r.length > 0 && caret_ == r.start + r.length) --caret_;
}

void EditText::home(std::size_t width) {
  if (!multi_line_) {
    caret_ = 0;
    return;
  }
  place_caret(caret_place(width).first, 0, width);
}

void EditText::end(std::size_t width) {
  if (!multi_line_) {
    caret_ = text_.size();
    return;
  }
  place_caret(caret_place(width).first, static_cast<std::size_t>(-1), width);
}

bool EditText::up(std::size_t width) {
  const auto [row, column] = caret_place(width);
  if (!multi_line_ || row == 0) return false;
  place_caret(row - 1, column, width);
  return true;
}

bool EditText::down(std::size_t width) {
  const auto [row, column] = caret_place(width);
  if (!multi_line_ || row + 1 >= rows(width).size()) return false;
  place_caret(row + 1, column, width);
  return true;
}

}  // namespace ventarw::terminal
