// HTML escaping with a UTF-8 check, byte by byte: first the text as a page
// shows it, then its entities.
#include "emulator/web/html.h"

#include <cstdint>

namespace ventarw::web {

namespace {

// Columns: character, what stands in the page for it.
struct Entity {
  char c;
  const char* text;
};
constexpr Entity kEntities[] = {
    // clang-format off
    {'&',  "&amp;"},
    {'<',  "&lt;"},
    {'>',  "&gt;"},
    {'"',  "&quot;"},
    {'\'', "&#39;"},
    // clang-format on
};

const char* entity_of(char c) {
  for (const Entity& row : kEntities)
    if (row.c == c) return row.text;
  return nullptr;
}

// The length of the valid UTF-8 sequence at text[i], or 0.
std::size_t utf8_length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t lead = byte(i);
  std::size_t length = 0;
  std::uint32_t min = 0;
  // C0 and C1 could only begin overlong two-byte forms, and F5 upwards would pass U+10FFFF, so
  // these leads get 0 like a stray continuation byte.
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2, min = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3, min = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4, min = 0x10000;
  else
    return 0;
  // Checked before the loop below reads ahead: a sequence cut off by the end of the text is not
  // valid.
  if (i + length > text.size()) return 0;
  // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82 AC
  // starts as 2, becomes 0x82, then 0x20AC.
  std::uint32_t code = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Refuses overlong forms (E0 80 80 gives 0, below 0x800) and surrogates, which the lead byte
  // alone does not rule out.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// For bytes from 0x80 up only, which take two bytes in UTF-8: E9 becomes C3 A9.
void append_latin1(std::string& out, std::uint8_t byte) {
  out += static_cast<char>(0xC0 | (byte >> 6));
  out += static_cast<char>(0x80 | (byte & 0x3F));
}

}  // namespace

std::string page_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<std::uint8_t>(c);
    if (c == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (byte < 0x80) {
      if ((byte >= 0x20 && byte != 0x7F) || c == '\n' || c == '\t') out += c;
    } else if (const std::size_t length = utf8_length(text, i)) {
      out.append(text.substr(i, length));
      // One less than the length, since the loop's own step adds the last.
      i += length - 1;
    } else {
      // Only this byte is used up; the next one is tried afresh as a possible lead.
      append_latin1(out, byte);
    }
  }
  return out;
}

std::string html_escape(std::string_view text) {
  const std::string shown = page_text(text);
  std::string out;
  out.reserve(shown.size() + shown.size() / 8);
  for (const char c : shown) {
    if (const char* entity = entity_of(c))
      out += entity;
    else
      out += c;
  }
  return out;
}

std::string posted_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (c != '\0') out += c;
  return out;
}

}  // namespace ventarw::web
