// Field extraction and numeric fields: every script line, list line and the
// argument line are read by these rules, by both engines.
#include "questionnaire/line_fields.h"

#include "plugin/questionnaire.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::uint32_t field_number32(const char* text) {
  while (is_space(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  std::uint32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10u + static_cast<std::uint32_t>(*text - '0');
  return negative ? 0u - value : value;
}

std::int16_t field_number(const char* text) { return static_cast<std::int16_t>(field_number32(text) & 0xFFFFu); }

void upper_ascii(char* text) {
  for (; *text; ++text)
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

void format_cut(char* dest, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(dest, size, format, args);
  va_end(args);
}

void Questionnaire::cqparse(const char* input_line, char* temp, std::int16_t get_field, std::size_t capacity) {
  extract_field(input_line, temp, get_field, capacity);
}

namespace {

using field_marks::Marks;
using field_marks::marks_of;

// Marks of the line's 16-byte block at `block`, of its bytes only. Where
// fewer than 16 can be read, the last few are copied, so that nothing past
// the readable bytes is read.
Marks block_marks(const char* line, std::size_t n, std::size_t readable, std::size_t block) {
  if (n - block >= 16) return marks_of(line + block);
  Marks m;
  if (readable - block >= 16) {
    m = marks_of(line + block);
  } else {
    char tail[16] = {};
    std::memcpy(tail, line + block, n - block);
    m = marks_of(tail);
  }
  const unsigned own = (1u << (n - block)) - 1u;
  return {m.commas & own, m.quotes & own};
}

// The commas and quotes of `blocks` (1 to 4) whole 16-byte blocks from
// `bytes`, as 64 bits, one per byte.
struct Marks64 {
  std::uint64_t commas;
  std::uint64_t quotes;
};
Marks64 marks_of_blocks(const char* bytes, std::size_t blocks) {
  Marks64 m{0, 0};
  for (std::size_t k = 0; k < blocks; ++k) {
    const Marks b = marks_of(bytes + 16 * k);
    m.commas |= std::uint64_t{b.commas} << (16 * k);
    m.quotes |= std::uint64_t{b.quotes} << (16 * k);
  }
  return m;
}

}  // namespace

void LineFields::index(const char* input_line) { index(std::string_view(input_line)); }

// One pass over the line as the buffer-writing rules go, without writing: the
// text the buffer would hold is always one stretch of the line, plus the stray
// characters after a closing quote, so each field's text is kept as two
// ranges. The rules: a quoted field runs to the next quote (or the line's end)
// and the comma after it starts no field; text after a closing quote is
// written on behind it; a field beyond the last leaves the text written last.
// Only commas and quotes change anything, so the pass goes from one to the
// next, found 16 bytes at a time; the plain characters between two of them
// are written on as one run.
void LineFields::index_line(std::string_view line, bool padded) {
  line_ = line.data();
  readable_ = line.size() + (padded ? kPadding : 0);
  count_ = 0;
  empty_ = line.empty();
  plain_ = false;
  if (empty_) return;
  if (index_unquoted(line.size())) {
    plain_ = static_cast<unsigned>(static_cast<unsigned char>(line_[line.size()]) - '0') > 9;
    return;
  }
  index_any(line.size());
}

// Most lines hold no quote: each comma then completes the field before it,
// and the text written last is the last field, or where the line ends with
// a comma, the field that comma completed. False for a line with a quote,
// with nothing indexed. The field store is kept large enough for the most
// fields such a line can have, so that fields are written as they are found.
// Where the line's blocks can be loaded whole (a padded view always can),
// 64 bytes are marked at a time and only the last is cut to the line.
bool LineFields::index_unquoted(std::size_t n) {
  const std::size_t blocks = (n + 15) / 16;
  if (blocks > kMostBlocks) return false;
  if (fields_.size() < kMostBlocks * 16 + 1) fields_.resize(kMostBlocks * 16 + 1);
  Text* const out = fields_.data();
  std::size_t count = 0;
  std::uint32_t start = 0;
  if (n <= 16 && readable_ >= 16) {
    // Most result-script lines are one block.
    const Marks m = marks_of(line_);
    const unsigned own = (1u << n) - 1u;
    if ((m.quotes & own) != 0) return false;
    for (unsigned c = m.commas & own; c != 0; c &= c - 1) {
      const auto at = static_cast<std::uint32_t>(std::countr_zero(c));
      out[count++] = {start, at, 0, 0};
      start = at + 1;
    }
  } else if (blocks * 16 <= readable_) {
    for (std::size_t g = 0; g < n; g += 64) {
      Marks64 m = marks_of_blocks(line_ + g, std::min<std::size_t>(4, blocks - g / 16));
      if (n - g < 64) {
        const std::uint64_t own = (std::uint64_t{1} << (n - g)) - 1;
        m.commas &= own;
        m.quotes &= own;
      }
      if (m.quotes != 0) return false;
      for (std::uint64_t c = m.commas; c != 0; c &= c - 1) {
        const auto at = static_cast<std::uint32_t>(g + static_cast<unsigned>(std::countr_zero(c)));
        out[count++] = {start, at, 0, 0};
        start = at + 1;
      }
    }
  } else {
    for (std::size_t b = 0; b < blocks; ++b) {
      const Marks m = block_marks(line_, n, readable_, b * 16);
      if (m.quotes != 0) return false;
      for (unsigned c = m.commas; c != 0; c &= c - 1) {
        const auto at = static_cast<std::uint32_t>(b * 16 + static_cast<unsigned>(std::countr_zero(c)));
        out[count++] = {start, at, 0, 0};
        start = at + 1;
      }
    }
  }
  count_ = count;
  last_ = start < n ? Text{start, static_cast<std::uint32_t>(n), 0, 0} : out[count - 1];
  return true;
}

void LineFields::index_any(std::size_t n) {
  Text now;           // what the buffer holds
  bool reset = true;  // the write position is back at the start
  bool after_quote = false;
  bool skip_comma = false;
  bool quoted = false;  // inside a quoted field, which opened at `open`
  std::size_t open = 0;
  std::size_t run = 0;  // where the plain characters not yet written on begin
  const auto complete = [this](const Text& t) {
    if (count_ == fields_.size()) fields_.resize(count_ * 2 + 16);
    fields_[count_++] = t;
  };
  // A run of plain characters up to `stop`: it starts the text, or lengthens
  // the field's own stretch or the stray characters after its closing quote.
  const auto write_run = [&](std::size_t stop) {
    if (stop == run) return;
    const auto begin = static_cast<std::uint32_t>(run), end = static_cast<std::uint32_t>(stop);
    if (reset) {
      now = {begin, end, 0, 0};
      reset = false;
    } else if (after_quote) {
      now.stray_end = end;
    } else {
      now.end = end;
    }
  };
  const auto close_quote = [&](std::size_t close) {
    const auto at = static_cast<std::uint32_t>(close);
    now = {static_cast<std::uint32_t>(open + 1), at, at + 1, at + 1};
    reset = false;
    after_quote = true;
    complete(now);
    skip_comma = true;
    quoted = false;
    run = close + 1;
  };
  for (std::size_t block = 0; block < n; block += 16) {
    Marks m = block_marks(line_, n, readable_, block);
    for (;;) {
      if (quoted) {
        if (m.quotes == 0) break;
        const unsigned bit = static_cast<unsigned>(std::countr_zero(m.quotes));
        const unsigned below = (2u << bit) - 1u;  // this bit and the ones before
        m.quotes &= ~below;
        m.commas &= ~below;
        close_quote(block + bit);
        continue;
      }
      const unsigned marks = m.commas | m.quotes;
      if (marks == 0) break;
      const unsigned bit = static_cast<unsigned>(std::countr_zero(marks));
      const unsigned mask = 1u << bit;
      const std::size_t at = block + bit;
      write_run(at);
      if (m.commas & mask) {
        m.commas &= ~mask;
        if (!skip_comma) {
          if (reset) now = {};  // the terminator lands at the start
          complete(now);
        }
        skip_comma = false;
        reset = true;
        after_quote = false;
      } else {
        m.quotes &= ~mask;
        quoted = true;
        open = at;
      }
      run = at + 1;
    }
  }
  // A quote left open runs to the end of the line.
  if (quoted)
    close_quote(n);
  else
    write_run(n);
  last_ = now;
}

std::int16_t LineFields::joined_number(const Text& t, std::size_t own, std::size_t stray) const {
  std::string joined(line_ + t.begin, own);
  joined.append(line_ + t.stray_begin, stray);
  return field_number(joined.c_str());
}

std::uint64_t LineFields::joined_key(const Text& t, std::size_t capacity, bool upper) const {
  const std::size_t own = std::min<std::size_t>(t.end - t.begin, capacity);
  const std::size_t stray = std::min<std::size_t>(t.stray_end - t.stray_begin, capacity - own);
  if (own + stray == 0 || own + stray > 8) return 0;
  std::uint64_t key = 0;
  unsigned shift = 0;
  for (std::size_t i = 0; i < own; ++i, shift += 8)
    key |= std::uint64_t{static_cast<unsigned char>(line_[t.begin + i])} << shift;
  for (std::size_t i = 0; i < stray; ++i, shift += 8)
    key |= std::uint64_t{static_cast<unsigned char>(line_[t.stray_begin + i])} << shift;
  return upper ? upper_key(key) : key;
}

void extract_field(const char* input_line, char* temp, std::int16_t get_field, std::size_t capacity) {
  LineFields fields;
  fields.index(input_line);
  fields.copy(get_field, temp, capacity);
}
