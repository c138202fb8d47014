// Code page 437 through the board's converter, read into two tables on
// first use; UTF-8 by hand, since it is only bits.
#include "emulator/terminal/charset.h"

#include "emulator/core/code_page.h"

#include <algorithm>
#include <array>
#include <utility>

namespace ventarw::terminal {

namespace {

// Converts characters between UTF-8, code page 437 and plain ASCII. The two tables are filled
// together on the first call of cp437() and then only read: one is indexed by byte, the other
// searched by character in append_character. Filling them already needs utf8_characters, because
// the board's converter returns UTF-8, so that function must not use the tables itself.
struct Cp437Tables {
  std::array<char32_t, 256> to_unicode{};
  // Characters above ASCII with their byte, sorted by character.
  std::array<std::pair<char32_t, unsigned char>, 128> from_unicode{};
};

Cp437Tables make_tables() {
  Cp437Tables tables;
  const CodePage page = CodePage::named("437");
  for (unsigned byte = 0; byte < 256; ++byte) {
    const std::u32string decoded = utf8_characters(page.decode(std::string(1, static_cast<char>(byte))));
    // A byte below 0x80 stands for itself, control codes included, and so does a higher byte that
    // does not decode to exactly one character.
    tables.to_unicode[byte] = byte < 0x80 || decoded.size() != 1 ? static_cast<char32_t>(byte) : decoded[0];
  }
  for (unsigned byte = 0x80; byte < 256; ++byte)
    tables.from_unicode[byte - 0x80] = {tables.to_unicode[byte], static_cast<unsigned char>(byte)};
  // append_character finds a character by binary search, which needs this order.
  std::sort(tables.from_unicode.begin(), tables.from_unicode.end());
  return tables;
}

const Cp437Tables& cp437() {
  static const Cp437Tables tables = make_tables();
  return tables;
}

// What an ASCII terminal shows for the dialog's own line-drawing and shading
// characters. Columns: character, stand-in.
struct AsciiStandIn {
  char32_t character;
  char stand_in;
};
constexpr AsciiStandIn kAsciiStandIns[] = {
    // clang-format off
    {U'─', '-'}, {U'│', '|'}, {U'┌', '+'}, {U'┐', '+'}, {U'└', '+'}, {U'┘', '+'},
    {U'▼', 'v'}, {U'░', ':'}, {U'█', '#'},
    // clang-format on
};

char ascii_stand_in(char32_t character) {
  for (const AsciiStandIn& row : kAsciiStandIns)
    if (row.character == character) return row.stand_in;
  return '?';
}

}  // namespace

char32_t cp437_character(unsigned char byte) { return cp437().to_unicode[byte]; }

void append_character(std::string& out, char32_t character, Charset charset) {
  if (charset == Charset::Utf8) return append_utf8(out, character);
  if (character < 0x80) {
    out += static_cast<char>(character);
    return;
  }
  if (charset == Charset::Ascii) {
    out += ascii_stand_in(character);
    return;
  }
  const auto& table = cp437().from_unicode;
  // Pairs compare by character first, so byte 0 makes a key that sorts before any entry of the
  // same character.
  const auto it = std::lower_bound(table.begin(), table.end(), std::pair<char32_t, unsigned char>{character, 0});
  out += it != table.end() && it->first == character ? static_cast<char>(it->second) : '?';
}

std::u32string utf8_characters(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > text.size()) {
      ++i;
      continue;
    }
    // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. For C3 A9 that is 3, and (3 << 6) | 0x29 gives U+00E9.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    bool valid = true;
    for (std::size_t k = 1; k < length && valid; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    // Only the lead byte is dropped, so the bytes after it are read afresh: C3 41 still yields
    // 'A'.
    if (!valid) {
      ++i;
      continue;
    }
    out += code;
    i += length;
  }
  return out;
}

std::string utf8_text(std::u32string_view characters) {
  std::string out;
  out.reserve(characters.size());
  for (const char32_t c : characters) append_utf8(out, c);
  return out;
}

}  // namespace ventarw::terminal
