// What every system's CodePage shares: the table lookup, UTF-8 on both
// sides, naming a refused character, and the rule that a C1 control
// (U+0080 to U+009F) is no text of a single-byte code page. The Windows
// services give the bytes 1252 leaves undefined (0x81 0x8D 0x8F 0x90 0x9D)
// as those controls where iconv refuses them; with the rule both agree.
#include "emulator/core/code_page.h"

#include "emulator/core/code_page_convert.h"
#include "emulator/core/shown_text.h"

#include <cstdio>
#include <iterator>

namespace ventarw {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_spelling(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper_ascii(a[i]) != upper_ascii(b[i])) return false;
  return true;
}

bool is_c1(char32_t code) { return code >= 0x80 && code <= 0x9F; }

}  // namespace

Utf8Sequence utf8_at(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return {1, lead};
  std::size_t length = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2, least = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3, least = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4, least = 0x10000;
  else
    return {};
  if (i + length > text.size()) return {};
  char32_t code = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {};
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {length, code};
}

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

std::size_t first_invalid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Sequence s = utf8_at(text, i);
    if (s.length == 0) return i;
    i += s.length;
  }
  return kNone;
}

// The start of `bytes` a single-byte code page decodes, and the place of the
// first byte it does not (kNone for none). The n-th character decoded is
// byte n, so a C1 control found in the text is at the byte of its number.
std::size_t decode_single(const CodePageRow& row, std::string_view bytes, std::string& utf8) {
  std::size_t bad = kNone;
  code_page_convert::decode(row, bytes, utf8, bad);
  std::size_t character = 0;
  for (std::size_t i = 0; i < utf8.size(); ++character) {
    const Utf8Sequence s = utf8_at(utf8, i);
    if (s.length == 0 || is_c1(s.code)) {
      utf8.resize(i);
      return character;
    }
    i += s.length;
  }
  return bad;
}

}  // namespace

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string character_name(char32_t code) {
  char number[16];
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code));
  const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
  if (control) return number;
  std::string out = "\"";
  append_utf8(out, code);
  return out + "\" (" + number + ")";
}

std::optional<CodePage> CodePage::find(std::string_view spelling) {
  for (const CodePageRow& row : kCodePages) {
    if (same_spelling(spelling, row.name)) return CodePage(row);
    for (const char* other : row.spellings)
      if (same_spelling(spelling, other)) return CodePage(row);
  }
  return std::nullopt;
}

CodePage CodePage::named(std::string_view setting) {
  if (std::optional<CodePage> page = find(setting)) return *page;
  throw CodePageError(excerpt(setting) + " is no code page ventarw knows; give " + known_names());
}

std::string CodePage::known_names() {
  std::string names;
  const std::size_t count = std::size(kCodePages);
  for (std::size_t i = 0; i < count; ++i)
    names += (i == 0 ? "" : i + 1 == count ? " or " : ", ") + std::string(kCodePages[i].name);
  return names;
}

std::string CodePage::title() const {
  return row_->single_byte ? std::string("code page ") + row_->name : std::string(row_->name);
}

std::string CodePage::encode(std::string_view utf8) const {
  if (const std::size_t bad = first_invalid_utf8(utf8); bad != kNone) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(utf8[bad])));
    throw CodePageError(std::string("byte ") + byte + " is not UTF-8");
  }
  if (!row_->single_byte) return std::string(utf8);
  const auto refuse = [&](std::size_t at) {
    throw CodePageError(character_name(utf8_at(utf8, at).code) + " is not in " + title());
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Sequence s = utf8_at(utf8, i);
    if (is_c1(s.code)) refuse(i);
    i += s.length;
  }
  std::string bytes;
  std::size_t bad = 0;
  if (!code_page_convert::encode(*row_, utf8, bytes, bad)) refuse(bad);
  return bytes;
}

std::string CodePage::decode(std::string_view bytes) const {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  while (!bytes.empty()) {
    std::size_t bad = kNone;
    if (row_->single_byte) {
      std::string part;
      bad = decode_single(*row_, bytes, part);
      out += part;
    } else {
      bad = first_invalid_utf8(bytes);
      out.append(bytes.substr(0, bad));
    }
    if (bad == kNone) break;
    out += kReplacement;
    bytes.remove_prefix(bad + 1);
  }
  return out;
}

std::optional<std::size_t> CodePage::first_invalid(std::string_view bytes) const {
  std::size_t bad = kNone;
  if (row_->single_byte) {
    std::string ignored;
    bad = decode_single(*row_, bytes, ignored);
  } else {
    bad = first_invalid_utf8(bytes);
  }
  if (bad == kNone) return std::nullopt;
  return bad;
}

std::size_t CodePage::cut(std::string_view bytes, std::size_t limit) const {
  if (bytes.size() <= limit) return bytes.size();
  if (row_->single_byte) return limit;
  // Under UTF-8 a cut that lands on a continuation byte goes back to the
  // start of its character.
  std::size_t at = limit;
  while (at > 0 && limit - at < 3 && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80) --at;
  return (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80 ? limit : at;
}

}  // namespace ventarw
