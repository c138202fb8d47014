// Keys from the bytes a terminal sends: one table of inputs, whole and in
// pieces, and floods of sequences that must cost nothing but their bytes.
#include "emulator/terminal/key_decoder.h"

#include "emulator/terminal/charset.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

using namespace ventarw::terminal;

// Keys by name, characters as themselves: "a Enter Up".
constexpr const char* kNames[] = {"",       "Tab",    "BackTab",  "Enter",     "Escape", "Backspace",
                                  "Delete", "Up",     "Down",     "Left",      "Right",  "Home",
                                  "End",    "PageUp", "PageDown", "Interrupt", "Control"};

std::string names(const std::vector<Key>& keys) {
  std::string out;
  for (const Key& key : keys) {
    if (!out.empty()) out += ' ';
    if (key.code == KeyCode::Character)
      append_utf8(out, key.character);
    else
      out += kNames[static_cast<int>(key.code)];
  }
  return out;
}

std::string decode(const std::vector<std::string>& pieces, Charset charset = Charset::Utf8) {
  KeyDecoder decoder(charset);
  std::vector<Key> keys;
  for (const std::string& piece : pieces) decoder.feed(piece, keys);
  return names(keys);
}

TEST(KeyDecoder, DecodesKeysWholeAndInPieces) {
  // Columns: id, the pieces the line delivers, the character set, the keys.
  struct Case {
    const char* id;
    std::vector<std::string> pieces;
    Charset charset;
    const char* keys;
  };
  const std::string ss(1, '\0');
  const Case kCases[] = {
      // clang-format off
      {"printable",            {"ab 1"},                       Charset::Utf8,  "a b   1"},
      {"utf-8",                {"\xC3\xA9\xE2\x82\xAC"},       Charset::Utf8,  "\xC3\xA9 \xE2\x82\xAC"},
      {"utf-8 split",          {"\xE2", "\x82", "\xAC"},       Charset::Utf8,  "\xE2\x82\xAC"},
      {"utf-8 bad bytes",      {"\xFF\xC0\xAF" "a"},           Charset::Utf8,  "a"},
      {"utf-8 cut by text",    {"\xE2\x82" "a"},               Charset::Utf8,  "a"},
      {"utf-8 surrogate",      {"\xED\xA0\x80" "a"},           Charset::Utf8,  "a"},
      {"utf-8 C1 control",     {"\xC2\x85" "a"},               Charset::Utf8,  "Control a"},
      {"cp437 letters",        {"\x82\x81"},                   Charset::Cp437, "\xC3\xA9 \xC3\xBC"},
      {"tab and shift-tab",    {"\t\x1b[Z"},                   Charset::Utf8,  "Tab BackTab"},
      {"arrows",               {"\x1b[A\x1b[B\x1b[C\x1b[D"},   Charset::Utf8,  "Up Down Right Left"},
      {"arrows, SS3",          {"\x1bOA\x1bOB\x1bOC\x1bOD"},   Charset::Utf8,  "Up Down Right Left"},
      {"arrow with Ctrl",      {"\x1b[1;5C"},                  Charset::Utf8,  "Right"},
      {"editing keys",         {"\x1b[1~\x1b[4~\x1b[5~\x1b[6~\x1b[3~\x1b[7~\x1b[8~\x1b[H\x1b[F"},
       // clang-format on
       Charset::Utf8,
       "Home End PageUp PageDown Delete Home End Home End"},
      // clang-format off
      {"insert is no key",     {"\x1b[2~x"},                   Charset::Utf8,  "x"},
      {"backspace",            {"\x7f\x08"},                   Charset::Utf8,  "Backspace Backspace"},
      {"enter, every form",    {"a\r\nb\r" + ss + "c\rd\ne"},  Charset::Utf8,  "a Enter b Enter c Enter d Enter e"},
      {"CR LF split",          {"\r", "\n"},                   Charset::Utf8,  "Enter"},
      {"two enters",           {"\r\r"},                       Charset::Utf8,  "Enter Enter"},
      {"lone ESC at the end",  {"a\x1b"},                      Charset::Utf8,  "a Escape"},
      {"ESC then text",        {"\x1bx"},                      Charset::Utf8,  "Escape x"},
      {"ESC ESC sequence",     {"\x1b\x1b[A"},                 Charset::Utf8,  "Escape Up"},
      {"CSI split",            {"\x1b[", "A"},                 Charset::Utf8,  "Up"},
      {"CSI split in three",   {"\x1b[", "5", "~"},            Charset::Utf8,  "PageUp"},
      {"SS3 split",            {"\x1bO", "D"},                 Charset::Utf8,  "Left"},
      {"unknown dropped",      {"\x1b[99~a\x1b[1;2Pb\x1bOPc"}, Charset::Utf8,  "a b c"},
      {"32 bytes kept",        {"\x1b[" + std::string(28, '0') + "5~"}, Charset::Utf8, "PageUp"},
      {"33 bytes dropped",     {"\x1b[" + std::string(29, '0') + "5~a"}, Charset::Utf8, "a"},
      {"long split, dropped",  {"\x1b[" + std::string(20, '1'), std::string(20, '1'), "~a"}, Charset::Utf8, "a"},
      {"Ctrl-C",               {"\x03"},                       Charset::Utf8,  "Interrupt"},
      {"controls to refuse",   {"\x01\x02\x1c" "a"},           Charset::Utf8,  "Control Control Control a"},
      {"CSI cut by a key",     {"\x1b[1\x03"},                 Charset::Utf8,  "Interrupt"},
      // clang-format on
  };
  for (const Case& c : kCases) EXPECT_EQ(decode(c.pieces, c.charset), c.keys) << c.id;
}

TEST(KeyDecoder, FloodsCostTheirBytesAndNoMemory) {
  // The decoder owns nothing on the heap: its state is the same size
  // whatever it has been fed.
  static_assert(std::is_trivially_copyable_v<KeyDecoder>);
  KeyDecoder decoder(Charset::Utf8);
  std::vector<Key> keys;
  // Sequences too long, unknown ones and a never-ending one: no key at all.
  std::string flood;
  for (int i = 0; i < 20000; ++i) flood += "\x1b[" + std::string(40, ';') + "A\x1b[77~\x1bO~";
  decoder.feed(flood, keys);
  decoder.feed("\x1b[" + std::string(1 << 20, '1'), keys);
  EXPECT_TRUE(keys.empty()) << keys.size() << " keys";
  // The endless sequence ends at its final byte; the next key is read.
  decoder.feed("~\x1b[B", keys);
  EXPECT_EQ(names(keys), "Down");
  keys.clear();
  // Known keys come one per sequence.
  std::string arrows;
  for (int i = 0; i < 50000; ++i) arrows += "\x1b[A";
  decoder.feed(arrows, keys);
  EXPECT_EQ(keys.size(), 50000u);
}

}  // namespace
