// The table of terminal type names. A name is matched by a word it contains
// (a type such as "ansi-bbs" or "pcansi" names ANSI), first row first.
#include "emulator/terminal/terminal_type.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace ventarw::terminal {

namespace {

// Columns: a word of the type name, the character set, ANSI colours.
struct TypeRow {
  const char* word;
  Charset charset;
  bool colour;
};
// clang-format off
constexpr TypeRow kTypes[] = {
    {"cp437",  Charset::Cp437, true},
    {"ibm437", Charset::Cp437, true},
    {"ansi",   Charset::Cp437, true},
    {"dumb",   Charset::Utf8,  false},
    {"vt52",   Charset::Utf8,  false},
    {"vt100",  Charset::Utf8,  false},
    {"vt102",  Charset::Utf8,  false},
    {"vt220",  Charset::Utf8,  false},
};
// clang-format on

// The sizes a view draws on; larger reports are a client's mistake or a lie.
constexpr unsigned kFewestColumns = 20, kMostColumns = 500;
constexpr unsigned kFewestRows = 6, kMostRows = 300;

}  // namespace

TerminalKind terminal_kind(std::string_view type) {
  std::string lower(type.substr(0, 64));
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const TypeRow& row : kTypes)
    if (lower.find(row.word) != std::string::npos) return TerminalKind{row.charset, row.colour};
  return TerminalKind{};
}

unsigned clamp_columns(unsigned columns, unsigned fallback) {
  return columns == 0 ? fallback : std::clamp(columns, kFewestColumns, kMostColumns);
}

unsigned clamp_rows(unsigned rows, unsigned fallback) {
  return rows == 0 ? fallback : std::clamp(rows, kFewestRows, kMostRows);
}

}  // namespace ventarw::terminal
