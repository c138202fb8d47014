// Field extraction and numeric fields: every script line, list line and the
// argument line are read by these rules, by both engines.
#include "questionnaire/fields.h"

#include "plugin/questionnaire.h"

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

// Scans the line as the buffer-writing rules go, without writing: the text
// the buffer would hold is always one stretch of the line, plus the stray
// characters after a closing quote, so it is kept as two ranges and copied
// once at the end. The rules: a quoted field runs to the next quote (or the
// line's end) and the comma after it starts no field; text after a closing
// quote is written on behind it; a field beyond the last leaves the text
// written last; characters past `capacity` are dropped.
void extract_field(const char* input_line, char* temp, std::int16_t get_field, std::size_t capacity) {
  if (input_line[0] == '\0') return;
  struct Range {
    std::size_t begin = 0, end = 0;
  } text, stray;           // what the buffer holds: text, then stray
  bool reset = true;       // the write position is back at the start
  bool after_quote = false;
  std::int16_t parse_field = 1;
  bool skip_comma = false;
  const auto emit = [&] {
    std::size_t y = 0;
    for (const Range& r : {text, stray})
      for (std::size_t i = r.begin; i < r.end && y < capacity; ++i) temp[y++] = input_line[i];
    temp[y] = '\0';
  };
  std::size_t x = 0;
  for (; input_line[x]; ++x) {
    const char c = input_line[x];
    if (c == '"') {
      std::size_t close = x + 1;
      while (input_line[close] && input_line[close] != '"') ++close;
      text = {x + 1, close};
      stray = {close + 1, close + 1};
      reset = false;
      after_quote = true;
      if (parse_field == get_field) return emit();
      ++parse_field;
      skip_comma = true;
      if (input_line[close] == '\0') break;
      x = close;
    } else if (c == ',') {
      if (!skip_comma) {
        if (reset) text = stray = {};  // the terminator lands at the start
        if (parse_field == get_field) return emit();
        ++parse_field;
      }
      skip_comma = false;
      reset = true;
      after_quote = false;
    } else if (reset) {
      text = {x, x + 1};
      stray = {};
      reset = false;
    } else if (after_quote) {
      stray.end = x + 1;
    } else {
      text.end = x + 1;
    }
  }
  emit();
}
