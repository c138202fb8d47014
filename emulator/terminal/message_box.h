// A box over the dialog: a message box the module showed, with the buttons
// its type names, or the view's own question before Cancel. It is drawn in
// the middle of the screen, its text wrapped to fit.
#pragma once

#include "emulator/terminal/screen.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ventarw::terminal {

struct ModalBox {
  std::u32string caption;
  std::u32string text;
  std::vector<std::u32string> buttons;
  std::size_t chosen = 0;  // the button Enter presses
};

// The buttons of a message box's type (MB_OK, MB_YESNO, ...).
std::vector<std::u32string> message_buttons(std::uint32_t type);

// Draws the box over `rows` rows of the screen from the top; gives where
// the cursor goes, on the chosen button.
Position draw_modal(Grid& screen, unsigned rows, const ModalBox& box);

}  // namespace ventarw::terminal
