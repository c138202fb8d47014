// Escaping and cutting of outside text for messages and terminals.
#include "emulator/core/shown_text.h"

#include <cstdio>

namespace ventarw {

namespace {

// Columns: control character, its escape in a C string literal.
struct Escape {
  char c;
  const char* text;
};
constexpr Escape kEscapes[] = {
    {'\a', "\\a"}, {'\b', "\\b"}, {'\t', "\\t"}, {'\n', "\\n"}, {'\v', "\\v"}, {'\f', "\\f"}, {'\r', "\\r"},
};

const char* find_escape(char c) {
  for (const Escape& e : kEscapes)
    if (e.c == c) return e.text;
  return nullptr;
}

bool is_control(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// A UTF-8 continuation byte: an answers file's text is UTF-8, and a cut
// there would leave half a character.
bool continues_character(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

void append_escaped(std::string& out, std::string_view text) {
  std::size_t plain = 0;  // start of the run of bytes that stand as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!is_control(byte)) continue;
    out.append(text, plain, i - plain);
    plain = i + 1;
    if (const char* escape = find_escape(text[i])) {
      out += escape;
    } else {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", unsigned{byte});
      out += octal;
    }
  }
  out.append(text, plain);
}

std::string escaped(std::string_view text) {
  std::string out;
  append_escaped(out, text);
  return out;
}

std::string counted(std::size_t n, std::string_view noun) {
  return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

std::string excerpt(std::string_view value, char quote) {
  std::string out(1, quote);
  if (value.size() <= kExcerptLength) {
    out.append(value);
    out += quote;
    return out;
  }
  std::size_t cut = kExcerptLength;
  // At most three bytes go back: a UTF-8 character has four at the most, and
  // bytes of a code page that only look like its continuations lose no more.
  for (int back = 0; back < 3 && continues_character(static_cast<unsigned char>(value[cut])); ++back) --cut;
  out.append(value, 0, cut);
  out += "...";
  out += quote;
  out += " (" + std::to_string(value.size()) + " bytes)";
  return out;
}

}  // namespace ventarw
