// What a key does to the control the focus is on: typing and editing in an
// edit box, Space to choose, the arrows through a radio group or a list and
// on to the next item at its end, and the open list of a drop-down. Keys
// that mean the same everywhere (Tab, Enter, Esc, the page keys outside a
// list) are the view's.
#pragma once

#include "emulator/core/code_page.h"
#include "emulator/terminal/dialog_layout.h"
#include "emulator/terminal/dialog_state.h"
#include "emulator/terminal/key_decoder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ventarw::terminal {

// The characters the board's code page holds, and the host's refusal of
// one it does not: "Ω" (U+03A9) is not in code page 1252.
class Repertoire {
 public:
  explicit Repertoire(const CodePage& page);
  // Empty when the code page holds the character.
  std::string refusal(char32_t character) const;

 private:
  CodePage page_;
  std::vector<char32_t> held_;  // sorted; every character under UTF-8
};

struct Reaction {
  bool handled = false;
  std::string refusal;                 // a typed character the code page lacks
  std::optional<std::uint16_t> press;  // a button pressed: its identifier
};

Reaction act(DialogState& state, const DialogLayout& layout, const Repertoire& repertoire, const Key& key);

}  // namespace ventarw::terminal
