// The bytes a terminal sends, as keys: characters in the terminal's character
// set, the control keys and the escape sequences of the cursor and editing
// keys. Input comes in pieces as the line delivers it, so a sequence or a
// character may be split between two calls; what is unknown is dropped.
#pragma once

#include "emulator/terminal/terminal_view.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ventarw::terminal {

enum class KeyCode : std::uint8_t {
  Character,  // Key::character holds it
  Tab,
  BackTab,  // Shift-Tab
  Enter,
  Escape,
  Backspace,
  Delete,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  Interrupt,  // Ctrl-C
  Control,    // a control character that is no key (BEL, NUL, C1): Key::character holds it, to be refused
};

struct Key {
  KeyCode code = KeyCode::Character;
  char32_t character = 0;
  bool operator==(const Key&) const = default;
};

class KeyDecoder {
 public:
  explicit KeyDecoder(Charset charset) : charset_(charset) {}

  // Appends the keys of these bytes. An escape sequence cut at the end stays
  // pending for the next call, but an ESC that ends the call is the Esc key:
  // a terminal sends a sequence whole, and a caller who pressed Esc should
  // not wait for the next key to see it act.
  // A caller that hands one input over in parts gives `last` false for all
  // but the last part.
  void feed(std::string_view bytes, std::vector<Key>& keys, bool last = true);

  void set_charset(Charset charset) { charset_ = charset; }

  // The longest sequence kept; a longer one is dropped whole.
  static constexpr std::size_t kLongestSequence = 32;

 private:
  enum class State : std::uint8_t { Ground, Escape, Csi, Ss3, Utf8 };

  void ground(unsigned char byte, std::vector<Key>& keys);
  void csi(unsigned char byte, std::vector<Key>& keys);
  void csi_done(unsigned char final_byte, std::vector<Key>& keys);
  void utf8(unsigned char byte, std::vector<Key>& keys);

  Charset charset_;
  State state_ = State::Ground;
  bool after_cr_ = false;  // a CR was the Enter key: its LF or NUL is not another
  // A CSI sequence's parameter bytes so far (only the first kept) and its
  // length; a sequence past kLongestSequence is read to its end and dropped.
  unsigned char params_[kLongestSequence] = {};
  std::size_t length_ = 0;
  bool overlong_ = false;
  // A UTF-8 character being read: its value so far, the bytes it still
  // needs, and the least value its length may hold.
  char32_t code_ = 0;
  unsigned needed_ = 0;
  char32_t least_ = 0;
};

}  // namespace ventarw::terminal
