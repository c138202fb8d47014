// The text of an edit box while the caller types: characters with a caret,
// the box's limit counted as the host counts it (a line break is the two
// characters CR LF; under UTF-8 a character takes its bytes), and the rows
// the box shows, wrapped at its width or scrolled sideways in one line.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace ventarw::terminal {

class EditText {
 public:
  // `text` with its line breaks as LF.
  EditText(std::u32string text, std::size_t limit, bool multi_line, bool counts_bytes);

  const std::u32string& text() const { return text_; }
  std::size_t caret() const { return caret_; }
  bool multi_line() const { return multi_line_; }
  // The host's characters the text takes, and the box's limit.
  std::size_t units() const { return units_; }
  std::size_t limit() const { return limit_; }
  // Whether the text differs from the one the box started with.
  bool changed() const { return text_ != original_; }

  // Typing stops at the limit: false when the character does not fit (a
  // text the module set longer than the limit takes nothing more).
  bool insert(char32_t character);
  void backspace();
  void erase();
  void left();
  void right();
  // Home and End: of the row shown, in a box of several lines.
  void home(std::size_t width);
  void end(std::size_t width);
  // Up and down a row; false at the first or last row.
  bool up(std::size_t width);
  bool down(std::size_t width);

  // The rows of a box `width` wide: where each starts in the text, and how
  // many characters it shows. One row (the whole text) in a box of one line.
  struct Row {
    std::size_t start, length;
  };
  std::vector<Row> rows(std::size_t width) const;
  // The row and column of the caret among rows(width).
  std::pair<std::size_t, std::size_t> caret_place(std::size_t width) const;
  // The first column (one line) or row (several) a box `span` wide or high
  // shows: moved only as far as keeps the caret in it, so the text does not
  // jump while the caret moves within what is shown.
  std::size_t scroll_to_caret(std::size_t span, std::size_t caret_at) const;

 private:
  std::size_t units_of(char32_t character) const;
  void place_caret(std::size_t row, std::size_t column, std::size_t width);

  std::u32string text_;
  std::u32string original_;
  std::size_t caret_;
  std::size_t limit_;
  bool multi_line_;
  bool counts_bytes_;
  std::size_t units_ = 0;
  mutable std::size_t scroll_ = 0;
};

}  // namespace ventarw::terminal
