// CodePage's conversions in VENTARW.EXE, which has no iconv: the Windows
// services MultiByteToWideChar and WideCharToMultiByte. Encoding goes one
// character at a time, with best-fit mapping off and the default-character
// check on, so that a character the code page lacks is found and named
// instead of becoming "?" or a look-alike.
#include "emulator/core/code_page_convert.h"

#include <windows.h>

namespace ventarw::code_page_convert {

namespace {

// UTF-16 as UTF-8; the text came from a code page, so it is whole.
std::string utf8_of(const wchar_t* text, int length) {
  if (length == 0) return "";
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  return out;
}

// The length of the UTF-8 sequence led by this byte; the text is valid.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

}  // namespace

bool decode(const CodePageRow& row, std::string_view bytes, std::string& utf8, std::size_t& bad) {
  utf8.clear();
  // One byte after the other, so that a byte the system does not take is
  // found where it stands.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    wchar_t wide[2];
    const int length = MultiByteToWideChar(row.windows, MB_ERR_INVALID_CHARS, bytes.data() + i, 1, wide, 2);
    if (length <= 0) {
      bad = i;
      return false;
    }
    utf8 += utf8_of(wide, length);
  }
  return true;
}

bool encode(const CodePageRow& row, std::string_view utf8, std::string& bytes, std::size_t& bad) {
  bytes.clear();
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t length = sequence_length(static_cast<unsigned char>(utf8[i]));
    wchar_t wide[2];
    const int units =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data() + i, static_cast<int>(length), wide, 2);
    char out[4];
    BOOL defaulted = FALSE;
    const int written = units <= 0 ? 0
                                   : WideCharToMultiByte(row.windows, WC_NO_BEST_FIT_CHARS, wide, units, out,
                                                         sizeof out, nullptr, &defaulted);
    if (written != 1 || defaulted) {
      bad = i;
      return false;
    }
    bytes += out[0];
    i += length;
  }
  return true;
}

}  // namespace ventarw::code_page_convert
