// The texts around the dialog, through the terminal's character set.
#include "emulator/terminal/line_texts.h"

#include "emulator/terminal/charset.h"

namespace ventarw::terminal {

// Builds strings sent outside the dialog, each from its arguments alone; only this function
// applies the character set, and last_row_notice inserts its text unchanged.
std::string for_terminal(const std::string& utf8, Charset charset) {
  if (charset == Charset::Utf8) return utf8;
  std::string out;
  for (const char32_t c : utf8_characters(utf8)) append_character(out, c, charset);
  return out;
}

// Dropping every CR first means "a\r\nb" and "a\nb" give the same result.
std::string lines_of(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n')
      out += "\r\n";
    else if (c != '\r')
      out += c;
  }
  return out;
}

// The literals are split because "\x1b7" would read the 7 as a hex digit.
std::string last_row_notice(const TerminalTraits& traits, const std::string& text) {
  return "\x1b"
         "7\x1b[" +
         std::to_string(traits.rows) + ";1H\x1b[7m " + text +
         " \x1b[0m\x1b[K\x1b"
         "8\a";
}

}  // namespace ventarw::terminal
