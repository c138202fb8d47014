// The board's code page: scripts, list files, records and answers files are
// bytes in it, and the module never sees anything else. Front ends decode
// those bytes for display and encode what a caller types into them; a
// character the code page lacks is refused, never written in another encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ventarw {

// Appends one character as UTF-8.
void append_utf8(std::string& out, char32_t code);

// The valid UTF-8 sequence at text[i]: its length (0 when there is none)
// and the character it holds.
struct Utf8Sequence {
  std::size_t length = 0;
  char32_t code = 0;
};
Utf8Sequence utf8_at(std::string_view text, std::size_t i);

// A text that has no bytes in the code page; the message names the character.
class CodePageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Columns: the name the CODEPAGE setting keeps, the other spellings it
// accepts (any case), the name of the C library's converter, the Windows
// code page number, and whether each character is one byte.
struct CodePageRow {
  const char* name;
  const char* spellings[2];
  const char* converter;
  std::uint16_t windows;
  bool single_byte;
};

// clang-format off
inline constexpr CodePageRow kCodePages[] = {
    {"437",   {"CP437",  "IBM437"},       "CP437",  437,   true},
    {"850",   {"CP850",  "IBM850"},       "CP850",  850,   true},
    {"852",   {"CP852",  "IBM852"},       "CP852",  852,   true},
    {"860",   {"CP860",  "IBM860"},       "CP860",  860,   true},
    {"863",   {"CP863",  "IBM863"},       "CP863",  863,   true},
    {"865",   {"CP865",  "IBM865"},       "CP865",  865,   true},
    {"866",   {"CP866",  "IBM866"},       "CP866",  866,   true},
    {"1250",  {"CP1250", "WINDOWS-1250"}, "CP1250", 1250,  true},
    {"1251",  {"CP1251", "WINDOWS-1251"}, "CP1251", 1251,  true},
    {"1252",  {"CP1252", "WINDOWS-1252"}, "CP1252", 1252,  true},
    {"UTF-8", {"UTF8",   "65001"},        "UTF-8",  65001, false},
};
// clang-format on

// The code page of a board whose settings name none: the one the module's
// dialogs were made for.
inline constexpr const char* kDefaultCodePage = "1252";

class CodePage {
 public:
  // The code page a spelling names (any case), or nothing.
  static std::optional<CodePage> find(std::string_view spelling);
  // The code page a CODEPAGE setting names; one no row knows is an error.
  static CodePage named(std::string_view setting);
  static CodePage fallback() { return named(kDefaultCodePage); }
  // "437, 850, ..., UTF-8": for messages that list what is accepted.
  static std::string known_names();

  const char* name() const { return row_->name; }
  // "code page 437", "UTF-8": as messages name it.
  std::string title() const;
  bool single_byte() const { return row_->single_byte; }

  // UTF-8 text as bytes of the code page. A character the code page cannot
  // hold, or a byte that is no UTF-8, throws a CodePageError naming it:
  // "€" (U+20AC) is not in code page 437.
  std::string encode(std::string_view utf8) const;
  // The bytes as UTF-8 for display; each byte that is not text of the code
  // page shows as U+FFFD.
  std::string decode(std::string_view bytes) const;
  // The place of the first byte that is not text of the code page, if any.
  std::optional<std::size_t> first_invalid(std::string_view bytes) const;
  // The longest start of `bytes` of at most `limit` bytes that ends at a
  // character boundary: a box's limit counts the code page's characters,
  // which under UTF-8 are its bytes, and no character is ever split.
  std::size_t cut(std::string_view bytes, std::size_t limit) const;

  bool operator==(const CodePage& other) const { return row_ == other.row_; }

 private:
  explicit CodePage(const CodePageRow& row) : row_(&row) {}
  const CodePageRow* row_;
};

// "U+20AC", and the character in quotes before it where it can be shown:
// "€" (U+20AC). Control characters are named by number alone.
std::string character_name(char32_t code);

}  // namespace ventarw
