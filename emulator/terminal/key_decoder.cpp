// Reading keys byte by byte with a small fixed state, so that a flood of
// sequences costs time in proportion to its bytes and no memory: a sequence
// keeps at most kLongestSequence bytes, and one longer is skipped to its end.
#include "emulator/terminal/key_decoder.h"

#include "emulator/terminal/charset.h"

namespace ventarw::terminal {

namespace {

constexpr unsigned char kEsc = 0x1B;

// Keys of a single control byte. Columns: byte, key.
struct ControlKey {
  unsigned char byte;
  KeyCode key;
};
constexpr ControlKey kControlKeys[] = {
    {0x03, KeyCode::Interrupt}, {0x08, KeyCode::Backspace}, {0x09, KeyCode::Tab},
    {0x0A, KeyCode::Enter},     {0x0D, KeyCode::Enter},     {0x7F, KeyCode::Backspace},
};

// Sequences ending in a letter: ESC [ ... final, and ESC O final; the
// parameters (a modifier such as Ctrl) do not change the key.
// Columns: final byte, key.
struct FinalKey {
  unsigned char final_byte;
  KeyCode key;
};
constexpr FinalKey kFinalKeys[] = {
    {'A', KeyCode::Up},   {'B', KeyCode::Down}, {'C', KeyCode::Right},   {'D', KeyCode::Left},
    {'H', KeyCode::Home}, {'F', KeyCode::End},  {'Z', KeyCode::BackTab},
};

// ESC [ n ~. Columns: n, key (Insert, 2, is no key of the dialog's).
struct NumberKey {
  unsigned number;
  KeyCode key;
};
constexpr NumberKey kNumberKeys[] = {
    {1, KeyCode::Home},     {3, KeyCode::Delete}, {4, KeyCode::End}, {5, KeyCode::PageUp},
    {6, KeyCode::PageDown}, {7, KeyCode::Home},   {8, KeyCode::End},
};

const ControlKey* control_key(unsigned char byte) {
  for (const ControlKey& row : kControlKeys)
    if (row.byte == byte) return &row;
  return nullptr;
}

const FinalKey* final_key(unsigned char byte) {
  for (const FinalKey& row : kFinalKeys)
    if (row.final_byte == byte) return &row;
  return nullptr;
}

const NumberKey* number_key(unsigned number) {
  for (const NumberKey& row : kNumberKeys)
    if (row.number == number) return &row;
  return nullptr;
}

bool is_parameter(unsigned char b) { return b >= 0x20 && b <= 0x3F; }  // parameters and intermediates
bool is_final(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

void character(std::vector<Key>& keys, char32_t code) {
  // Control characters are no text: the keys among them come as keys
  // above, the others as Control, which a box refuses where the caller sees
  // it rather than dropping it unsaid.
  const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
  keys.push_back({control ? KeyCode::Control : KeyCode::Character, code});
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::vector<Key>& keys, bool last) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (state_) {
      case State::Ground:
        ground(byte, keys);
        break;
      case State::Escape:
        if (byte == '[' || byte == 'O') {
          state_ = byte == '[' ? State::Csi : State::Ss3;
          length_ = 0;
          overlong_ = false;
        } else {
          keys.push_back({KeyCode::Escape, 0});
          state_ = State::Ground;
          ground(byte, keys);
        }
        break;
      case State::Csi:
        csi(byte, keys);
        break;
      case State::Ss3:
        state_ = State::Ground;
        if (!is_final(byte)) {
          ground(byte, keys);
        } else if (const FinalKey* row = final_key(byte)) {
          keys.push_back({row->key, 0});
        }
        break;
      case State::Utf8:
        utf8(byte, keys);
        break;
    }
  }
  if (last && state_ == State::Escape) {
    keys.push_back({KeyCode::Escape, 0});
    state_ = State::Ground;
  }
}

void KeyDecoder::ground(unsigned char byte, std::vector<Key>& keys) {
  const bool after_cr = after_cr_;
  after_cr_ = false;
  if (after_cr && (byte == '\n' || byte == 0)) return;
  if (byte == kEsc) {
    state_ = State::Escape;
    return;
  }
  if (const ControlKey* row = control_key(byte)) {
    keys.push_back({row->key, 0});
    after_cr_ = byte == '\r';
    return;
  }
  if (byte < 0x80) return character(keys, byte);
  if (charset_ != Charset::Utf8) return character(keys, cp437_character(byte));
  // The lead byte of a UTF-8 character: how many bytes follow, and the least
  // value a character of that length holds (shorter forms are refused).
  if (byte >= 0xC2 && byte <= 0xDF)
    needed_ = 1, least_ = 0x80;
  else if (byte >= 0xE0 && byte <= 0xEF)
    needed_ = 2, least_ = 0x800;
  else if (byte >= 0xF0 && byte <= 0xF4)
    needed_ = 3, least_ = 0x10000;
  else
    return;
  code_ = byte & (0x3F >> needed_);
  state_ = State::Utf8;
}

void KeyDecoder::utf8(unsigned char byte, std::vector<Key>& keys) {
  if ((byte & 0xC0) != 0x80) {
    state_ = State::Ground;
    return ground(byte, keys);
  }
  code_ = (code_ << 6) | (byte & 0x3F);
  if (--needed_ > 0) return;
  state_ = State::Ground;
  if (code_ < least_ || code_ > 0x10FFFF || (code_ >= 0xD800 && code_ <= 0xDFFF)) return;
  character(keys, code_);
}

void KeyDecoder::csi(unsigned char byte, std::vector<Key>& keys) {
  if (is_final(byte)) {
    state_ = State::Ground;
    if (!overlong_) csi_done(byte, keys);
    return;
  }
  if (!is_parameter(byte)) {
    // Not part of a sequence (a control, another ESC, text): the sequence so
    // far is dropped and the byte read as itself.
    state_ = State::Ground;
    return ground(byte, keys);
  }
  // ESC, [ and the final byte count towards the longest sequence.
  if (length_ + 4 > kLongestSequence) {
    overlong_ = true;
    return;
  }
  params_[length_++] = byte;
}

void KeyDecoder::csi_done(unsigned char final_byte, std::vector<Key>& keys) {
  if (final_byte != '~') {
    if (const FinalKey* row = final_key(final_byte)) keys.push_back({row->key, 0});
    return;
  }
  unsigned number = 0;
  std::size_t i = 0;
  for (; i < length_ && params_[i] >= '0' && params_[i] <= '9' && number < 1000; ++i)
    number = number * 10 + (params_[i] - '0');
  if (i == 0 || (i < length_ && params_[i] != ';')) return;
  if (const NumberKey* row = number_key(number)) keys.push_back({row->key, 0});
}

}  // namespace ventarw::terminal
