// Fuzz target: the terminal's key decoder, which reads every byte a caller
// types on an SSH or telnet line.
//
// Input: one byte (bit 0: the character set, 0 UTF-8 and 1 code page 437;
// bits 1-7: a piece length of 1 to 128), then the bytes typed. Checks: the
// bytes read whole give the same keys as read in pieces of that length
// handed over as one input; no more keys than bytes, also when each piece is
// an input of its own; every character key is text (no control character, a
// Unicode scalar value); text without control bytes gives exactly its
// characters: one per byte in code page 437, and in UTF-8 those of the
// text where it is valid UTF-8.
#include "emulator/terminal/charset.h"
#include "emulator/terminal/key_decoder.h"
#include "fuzz/fuzz_input.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

using ventarw::terminal::Charset;
using ventarw::terminal::Key;
using ventarw::terminal::KeyCode;
using ventarw::terminal::KeyDecoder;

bool is_text(char32_t c) {
  return c >= 0x20 && !(c >= 0x7F && c <= 0x9F) && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// The characters of text that holds no control byte, as keys.
std::vector<Key> text_keys(const std::u32string& characters) {
  std::vector<Key> keys;
  for (const char32_t c : characters)
    if (is_text(c)) keys.push_back({KeyCode::Character, c});
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Charset charset = (data[0] & 1) != 0 ? Charset::Cp437 : Charset::Utf8;
  const std::size_t piece = (data[0] >> 1) + 1;
  const std::string_view typed(reinterpret_cast<const char*>(data + 1), size - 1);

  std::vector<Key> whole;
  KeyDecoder(charset).feed(typed, whole);
  FUZZ_CHECK(whole.size() <= typed.size());
  for (const Key& key : whole) FUZZ_CHECK(key.code != KeyCode::Character || is_text(key.character));

  std::vector<Key> parts;
  std::vector<Key> inputs;
  KeyDecoder one_input(charset);
  KeyDecoder many_inputs(charset);
  for (std::size_t at = 0; at < typed.size(); at += piece) {
    const std::string_view part = typed.substr(at, piece);
    one_input.feed(part, parts, at + piece >= typed.size());
    many_inputs.feed(part, inputs);
  }
  FUZZ_CHECK(parts == whole);
  FUZZ_CHECK(inputs.size() <= typed.size());

  const bool plain = std::none_of(typed.begin(), typed.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
  if (!plain) return 0;
  if (charset == Charset::Cp437) {
    std::u32string characters;
    for (const char c : typed) characters += ventarw::terminal::cp437_character(static_cast<unsigned char>(c));
    FUZZ_CHECK(whole == text_keys(characters));
  } else if (const std::u32string characters = ventarw::terminal::utf8_characters(typed);
             ventarw::terminal::utf8_text(characters) == typed) {
    FUZZ_CHECK(whole == text_keys(characters));
  }
  return 0;
}
