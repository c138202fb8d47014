// Drawing a box over the dialog. Its text wraps at 60 columns or the
// screen's width and is cut to the rows the screen has; the buttons share
// the last row inside it.
#include "emulator/terminal/message_box.h"

#include "emulator/terminal/dialog_drawing.h"

#include <algorithm>

namespace ventarw::terminal {

namespace {

// The buttons of each message box type (its low four bits). Columns: type,
// the buttons' labels in order.
struct TypeButtons {
  std::uint32_t type;
  const char32_t* labels[3];
};
constexpr TypeButtons kTypeButtons[] = {
    {0, {U"OK", nullptr, nullptr}},  {1, {U"OK", U"Cancel", nullptr}}, {2, {U"Abort", U"Retry", U"Ignore"}},
    {3, {U"Yes", U"No", U"Cancel"}}, {4, {U"Yes", U"No", nullptr}},    {5, {U"Retry", U"Cancel", nullptr}},
};

constexpr int kWidestText = 60;

}  // namespace

std::vector<std::u32string> message_buttons(std::uint32_t type) {
  for (const TypeButtons& row : kTypeButtons)
    if (row.type == (type & 0xF)) {
      std::vector<std::u32string> labels;
      for (const char32_t* label : row.labels)
        if (label != nullptr) labels.emplace_back(label);
      return labels;
    }
  return {U"OK"};
}

Position draw_modal(Grid& screen, unsigned rows, const ModalBox& box) {
  const int columns = static_cast<int>(screen.columns());
  int buttons_width = 0;
  for (const std::u32string& label : box.buttons) buttons_width += static_cast<int>(label.size()) + 5;
  const int text_width = std::max(1, std::min(kWidestText, columns - 6));
  std::vector<std::u32string> lines = wrap_text(box.text, static_cast<std::size_t>(text_width));
  int inner = std::max(buttons_width, static_cast<int>(box.caption.size()) + 2);
  for (const std::u32string& line : lines) inner = std::max(inner, static_cast<int>(line.size()));
  inner = std::min(inner, columns - 4);
  // Title, a blank, the text, a blank, the buttons, the bottom border.
  const int room = std::max(0, static_cast<int>(rows) - 5);
  if (static_cast<int>(lines.size()) > room) lines.resize(static_cast<std::size_t>(room));
  const int width = inner + 4, height = static_cast<int>(lines.size()) + 5;
  const int left = std::max(0, (columns - width) / 2), top = std::max(0, (static_cast<int>(rows) - height) / 2);
  screen.fill(left, top, width, height, Look::Box);
  screen.frame(left, top, width, height, Look::Box);
  screen.fill(left, top, width, 1, Look::Title);
  screen.text(left + std::max(0, (width - static_cast<int>(box.caption.size())) / 2), top, box.caption, Look::Title,
              width);
  for (std::size_t r = 0; r < lines.size(); ++r)
    screen.text(left + 2, top + 2 + static_cast<int>(r), lines[r], Look::Box, inner);
  Position caret{static_cast<unsigned>(left + 2), static_cast<unsigned>(top + height - 2)};
  int at = left + 2 + std::max(0, (inner - buttons_width) / 2);
  for (std::size_t b = 0; b < box.buttons.size(); ++b) {
    const Look look = b == box.chosen ? Look::ButtonFocus : Look::Button;
    const std::u32string label = U"[ " + box.buttons[b] + U" ]";
    screen.text(at, top + height - 2, label, look, left + width - 1 - at);
    if (b == box.chosen) caret = Position{static_cast<unsigned>(at + 2), static_cast<unsigned>(top + height - 2)};
    at += static_cast<int>(label.size()) + 1;
  }
  return caret;
}

}  // namespace ventarw::terminal
