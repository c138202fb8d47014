// Script lines and fields: the numeric-field rule and command-code reading
// shared by the dialog builder and the answer writer.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace field_marks {

// Where the commas and the quotes are among 16 bytes, one bit per byte.
struct Marks {
  unsigned commas;
  unsigned quotes;
};

inline Marks marks_of(const char* block) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
  return {static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')))),
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))))};
#else
  Marks m{0, 0};
  for (unsigned i = 0; i < 16; ++i) {
    m.commas |= static_cast<unsigned>(block[i] == ',') << i;
    m.quotes |= static_cast<unsigned>(block[i] == '"') << i;
  }
  return m;
#endif
}

}  // namespace field_marks

inline std::int16_t field_number(const char* text, std::size_t length);

// Command codes of two capital letters, as word_key and LineFields::key
// pack them, each given a slot of its own, so that a table of commands is
// found with one look-up: kLetterPairs for any other key.
inline constexpr std::size_t kLetterPairs = 26 * 26;
constexpr std::size_t letter_pair(std::uint64_t key) {
  const auto first = static_cast<unsigned>(key & 0xFF) - 'A';
  const auto second = static_cast<unsigned>((key >> 8) & 0xFF) - 'A';
  return key >> 16 == 0 && first < 26 && second < 26 ? first * 26 + second : kLetterPairs;
}

// The fields of one line, found in one pass, so that a command reading k
// fields scans its line once rather than k times, and a field is taken from
// the line without a copy where it is only compared or read as a number.
// The line must stay as it is while the index is used.
class LineFields {
 public:
  void index(const char* input_line);
  // The line as a view: its text is `line` up to its first zero byte, and
  // the byte just past it must be readable (DosTextReader::read_view). When
  // `padded`, kPadding bytes past it can be read too, which a view into the
  // reader's chunk allows: fields are then loaded whole blocks at a time.
  void index(std::string_view line, bool padded = false) {
    // Most result-script lines are one block of a padded view with no
    // quote: split where they are read, without a call, once the field
    // store has been made.
    const std::size_t n = line.size();
    if (padded && n - 1 < 16 && !fields_.empty()) {
      const field_marks::Marks m = field_marks::marks_of(line.data());
      const unsigned own = (1u << n) - 1u;
      if ((m.quotes & own) == 0) {
        line_ = line.data();
        readable_ = n + kPadding;
        empty_ = false;
        Text* const out = fields_.data();
        std::size_t count = 0;
        std::uint32_t start = 0;
        for (unsigned c = m.commas & own; c != 0; c &= c - 1) {
          const auto at = static_cast<std::uint32_t>(std::countr_zero(c));
          out[count++] = {start, at, 0, 0};
          start = at + 1;
        }
        count_ = count;
        last_ = start < n ? Text{start, static_cast<std::uint32_t>(n), 0, 0} : out[count - 1];
        plain_ = static_cast<unsigned>(static_cast<unsigned char>(line[n]) - '0') > 9;
        return;
      }
    }
    index_line(line, padded);
  }
  static constexpr std::size_t kPadding = 16;

  // As extract_field, from the indexed line.
  void copy(std::int16_t get_field, char* temp, std::size_t capacity) const {
    if (empty_) return;
    const Text& t = text(get_field);
    // memmove: a caller may read a field of a line into the line's own buffer.
    const std::size_t own = std::min<std::size_t>(t.end - t.begin, capacity);
    std::memmove(temp, line_ + t.begin, own);
    const std::size_t stray = std::min<std::size_t>(t.stray_end - t.stray_begin, capacity - own);
    if (stray != 0) std::memmove(temp + own, line_ + t.stray_begin, stray);
    temp[own + stray] = '\0';
  }
  // What copy(get_field, ..., capacity) would give, as its stretch of the
  // line and the stray characters after it; views into the line.
  std::pair<std::string_view, std::string_view> text_of(std::int16_t get_field, std::size_t capacity) const {
    if (empty_) return {};
    const Text& t = text(get_field);
    const std::size_t own = std::min<std::size_t>(t.end - t.begin, capacity);
    const std::size_t stray = std::min<std::size_t>(t.stray_end - t.stray_begin, capacity - own);
    return {{line_ + t.begin, own}, {line_ + t.stray_begin, stray}};
  }
  // field_number of what copy(get_field, ..., capacity) would give; an empty
  // line gives 0, as the command codes never let it come to that.
  std::int16_t number(std::int16_t get_field, std::size_t capacity) const {
    if (empty_) return 0;
    const Text& t = text(get_field);
    // In a plain line every field ends before a comma or the line's end,
    // neither a digit: its digits run out there without counting them.
    if (plain_) {
      const char* const digits = line_ + t.begin;
      std::uint32_t value = 0;
      std::size_t i = 0;
      for (; i < capacity; ++i) {
        const auto digit = static_cast<std::uint32_t>(static_cast<unsigned char>(digits[i]) - '0');
        if (digit > 9) break;
        value = value * 10u + digit;
      }
      // A field that starts with no digit may start with blanks or a sign.
      if (i != 0 || capacity == 0) return static_cast<std::int16_t>(value & 0xFFFFu);
    }
    const std::size_t own = std::min<std::size_t>(t.end - t.begin, capacity);
    const std::size_t stray = std::min<std::size_t>(t.stray_end - t.stray_begin, capacity - own);
    return stray == 0 ? field_number(line_ + t.begin, own) : joined_number(t, own, stray);
  }
  // The command code's slot (letter_pair) of field 1 cut to capacity and
  // upper-cased: a field of two characters with no stray ones is settled
  // from its two bytes, any other through key.
  std::size_t code_slot(std::size_t capacity) const {
    if (empty_) return kLetterPairs;
    const Text& t = text(1);
    if (t.end - t.begin != 2 || t.stray_end != t.stray_begin || capacity < 2)
      return letter_pair(key(1, capacity, true));
    // Setting bit 5 makes A-Z and a-z one run and moves every other byte off it.
    const auto first = static_cast<unsigned>(static_cast<unsigned char>(line_[t.begin]) | 0x20u) - 'a';
    const auto second = static_cast<unsigned>(static_cast<unsigned char>(line_[t.begin + 1]) | 0x20u) - 'a';
    return first < 26 && second < 26 ? first * 26 + second : kLetterPairs;
  }
  // The field cut to capacity, upper-cased when `upper`, packed for a
  // comparison with word_key; 0 when it is empty or over eight characters.
  // A field of one to eight characters with no stray ones, where eight can
  // be loaded, is packed here; any other by joined_key.
  std::uint64_t key(std::int16_t get_field, std::size_t capacity, bool upper) const {
    if (empty_) return 0;
    const Text& t = text(get_field);
    const std::size_t length = t.end - t.begin;
    if (t.stray_end != t.stray_begin || length - 1 >= 8 || length > capacity || t.begin + 8 > readable_ ||
        std::endian::native != std::endian::little)
      return joined_key(t, capacity, upper);
    std::uint64_t key;
    std::memcpy(&key, line_ + t.begin, sizeof key);
    key &= ~std::uint64_t{0} >> (64 - 8 * length);
    return upper ? upper_key(key) : key;
  }

 private:
  // A field's text: a stretch of the line, then the stray characters after
  // a closing quote.
  struct Text {
    std::uint32_t begin = 0, end = 0, stray_begin = 0, stray_end = 0;
  };
  const Text& text(std::int16_t get_field) const {
    return get_field >= 1 && static_cast<std::size_t>(get_field) <= count_ ? fields_[get_field - 1] : last_;
  }

  std::int16_t joined_number(const Text& t, std::size_t own, std::size_t stray) const;
  std::uint64_t joined_key(const Text& t, std::size_t capacity, bool upper) const;
  // The bytes a to z of a packed key upper-cased, eight at once: below 128,
  // at least 'a' and not past 'z'.
  static constexpr std::uint64_t upper_key(std::uint64_t key) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    const std::uint64_t low7 = key & (kOnes * 0x7F);
    const std::uint64_t from_a = low7 + kOnes * (0x80 - 'a');
    const std::uint64_t past_z = low7 + kOnes * (0x80 - 'z' - 1);
    const std::uint64_t small = from_a & ~past_z & ~key & (kOnes * 0x80);
    return key - (small >> 2);
  }
  // Built into index, the call being a good part of a short line's cost.
  [[gnu::always_inline]] inline bool index_unquoted(std::size_t n);
  void index_line(std::string_view line, bool padded);
  void index_any(std::size_t n);
  // Lines up to this many 16-byte blocks (a script line's 499 characters)
  // are split by index_unquoted when they hold no quote.
  static constexpr std::size_t kMostBlocks = 32;

  const char* line_ = nullptr;
  std::size_t readable_ = 0;  // bytes of the line that may be loaded, padding included
  bool empty_ = true;
  bool plain_ = false;        // no quote, and the byte past the line is no digit
  std::vector<Text> fields_;  // the completed fields, kept allocated from line to line
  std::size_t count_ = 0;     // of them, in this line
  Text last_;                 // the text written last, for a field beyond the last
};

// A word of up to eight characters packed as LineFields::key packs a field.
constexpr std::uint64_t word_key(std::string_view word) {
  std::uint64_t key = 0;
  if (word.size() > 8) return 0;
  for (std::size_t i = 0; i < word.size(); ++i) key |= std::uint64_t{static_cast<unsigned char>(word[i])} << (8 * i);
  return key;
}

// Each slot's row (from 1) in `keys`, the first of equal keys; 0 for none,
// also in the last slot, which every other key finds.
template <std::size_t N>
constexpr std::array<std::uint8_t, kLetterPairs + 1> letter_pair_rows(const std::array<std::uint64_t, N>& keys) {
  static_assert(N < 256);
  std::array<std::uint8_t, kLetterPairs + 1> rows{};
  for (std::size_t i = N; i-- > 0;)
    if (letter_pair(keys[i]) < kLetterPairs) rows[letter_pair(keys[i])] = static_cast<std::uint8_t>(i + 1);
  return rows;
}

// Field get_field (from 1) of input_line into temp, cut to capacity
// characters; an empty line leaves temp as it was. Questionnaire::cqparse and
// the script checker both read fields through this one function.
void extract_field(const char* input_line, char* temp, std::int16_t get_field, std::size_t capacity);

// The C library's atol on text, kept to its low 16 bits as a signed value.
std::int16_t field_number(const char* text);
// The same, on the first `length` characters of text.
inline std::int16_t field_number(const char* text, std::size_t length) {
  std::size_t i = 0;
  bool negative = false;
  // Most numbers start with their first digit: no blanks or sign to pass.
  if (length == 0 || static_cast<unsigned>(static_cast<unsigned char>(text[0]) - '0') > 9) {
    while (i < length && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  }
  std::uint32_t value = 0;
  for (; i < length; ++i) {
    const auto digit = static_cast<std::uint32_t>(static_cast<unsigned char>(text[i]) - '0');
    if (digit > 9) break;
    value = value * 10u + digit;
  }
  return static_cast<std::int16_t>((negative ? 0u - value : value) & 0xFFFFu);
}
// The same decimal conversion, kept to 32 bits (the assignment table's rule).
std::uint32_t field_number32(const char* text);

// Upper-cases the ASCII letters a to z in place.
void upper_ascii(char* text);

// printf into a buffer of `size` bytes; a longer text is cut to fit.
void format_cut(char* dest, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
