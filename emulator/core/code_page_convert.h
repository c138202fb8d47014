// The system's converter behind CodePage, one file per system: the C
// library's iconv on Linux, the Windows services in VENTARW.EXE. Only the
// single-byte code pages come here; UTF-8 is checked by CodePage itself.
#pragma once

#include "emulator/core/code_page.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace ventarw::code_page_convert {

// The bytes as UTF-8. False when the converter does not take a byte: `bad`
// is its place and `utf8` holds what came before it.
bool decode(const CodePageRow& row, std::string_view bytes, std::string& utf8, std::size_t& bad);

// Valid UTF-8 as bytes of the code page. False when the code page lacks a
// character: `bad` is the place of its first byte in `utf8`.
bool encode(const CodePageRow& row, std::string_view utf8, std::string& bytes, std::size_t& bad);

}  // namespace ventarw::code_page_convert
