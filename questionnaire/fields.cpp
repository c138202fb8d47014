// Field extraction and numeric fields: every script line, list line and the
// argument line are read by these rules, by both engines.
#include "questionnaire/fields.h"

#include "plugin/questionnaire.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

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

void copy_field(char* dest, const char* src, std::size_t capacity) {
  std::size_t n = std::strlen(src);
  if (n > capacity) n = capacity;
  std::memcpy(dest, src, n);
  dest[n] = '\0';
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

// One pass over the line as the buffer-writing rules go, without writing: the
// text the buffer would hold is always one stretch of the line, plus the stray
// characters after a closing quote, so each field's text is kept as two
// ranges. The rules: a quoted field runs to the next quote (or the line's end)
// and the comma after it starts no field; text after a closing quote is
// written on behind it; a field beyond the last leaves the text written last.
void LineFields::index(const char* input_line) {
  line_ = input_line;
  fields_.clear();
  if (input_line[0] == '\0') return;
  Text now;                // what the buffer holds
  bool reset = true;       // the write position is back at the start
  bool after_quote = false;
  bool skip_comma = false;
  std::size_t x = 0;
  while (input_line[x] != '\0') {
    const char c = input_line[x];
    if (c == '"') {
      std::size_t close = x + 1;
      while (input_line[close] != '\0' && input_line[close] != '"') ++close;
      now = {x + 1, close, close + 1, close + 1};
      reset = false;
      after_quote = true;
      fields_.push_back(now);
      skip_comma = true;
      if (input_line[close] == '\0') break;
      x = close + 1;
    } else if (c == ',') {
      if (!skip_comma) {
        if (reset) now = {};  // the terminator lands at the start
        fields_.push_back(now);
      }
      skip_comma = false;
      reset = true;
      after_quote = false;
      ++x;
    } else {
      // A run of plain characters, up to the next comma, quote or the end,
      // is written on as one: it starts the text, or lengthens the field's
      // own stretch or the stray characters after its closing quote.
      std::size_t run = x + 1;
      while (input_line[run] != '\0' && input_line[run] != ',' && input_line[run] != '"') ++run;
      if (reset) {
        now = {x, run, 0, 0};
        reset = false;
      } else if (after_quote) {
        now.stray_end = run;
      } else {
        now.end = run;
      }
      x = run;
    }
  }
  last_ = now;
}

void LineFields::copy(std::int16_t get_field, char* temp, std::size_t capacity) const {
  if (line_ == nullptr || line_[0] == '\0') return;
  const Text& t =
      get_field >= 1 && static_cast<std::size_t>(get_field) <= fields_.size() ? fields_[get_field - 1] : last_;
  // memmove: a caller may read a field of a line into the line's own buffer.
  const std::size_t own = std::min(t.end - t.begin, capacity);
  std::memmove(temp, line_ + t.begin, own);
  const std::size_t stray = std::min(t.stray_end - t.stray_begin, capacity - own);
  std::memmove(temp + own, line_ + t.stray_begin, stray);
  temp[own + stray] = '\0';
}

void extract_field(const char* input_line, char* temp, std::int16_t get_field, std::size_t capacity) {
  LineFields fields;
  fields.index(input_line);
  fields.copy(get_field, temp, capacity);
}
