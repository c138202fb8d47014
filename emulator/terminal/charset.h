// Characters on the caller's screen and from the caller's keyboard, in the
// terminal's character set. UTF-8 holds them all; code page 437 is taken
// from the same converter the board's code page uses, read once into a
// table both ways, since a screen goes through it cell by cell.
#pragma once

#include "emulator/terminal/terminal_view.h"

#include <string>

namespace ventarw::terminal {

// The character of a code page 437 byte.
char32_t cp437_character(unsigned char byte);
// Appends the character in the terminal's character set; one code page 437
// lacks is shown as '?'.
void append_character(std::string& out, char32_t character, Charset charset);
// UTF-8 is appended with the code page's own append_utf8.
using ventarw::append_utf8;
// The characters of valid UTF-8 text (a byte that is none is skipped).
std::u32string utf8_characters(std::string_view text);
std::string utf8_text(std::u32string_view characters);

}  // namespace ventarw::terminal
