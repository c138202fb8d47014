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

// Scans the whole line for field get_field. A quoted field runs to the next
// quote (or the line's end) and the comma after it starts no field; text after
// a closing quote is written on behind it. A field beyond the last leaves the
// text written last. Characters past `capacity` are dropped, never stored.
void Questionnaire::cqparse(const char* input_line, char* temp, std::int16_t get_field, std::size_t capacity) {
  extract_field(input_line, temp, get_field, capacity);
}

void extract_field(const char* input_line, char* temp, std::int16_t get_field, std::size_t capacity) {
  if (input_line[0] == '\0') return;
  std::size_t y = 0;
  std::int16_t parse_field = 1;
  bool skip_comma = false;
  auto store = [&](char c) {
    if (y < capacity) temp[y++] = c;
    temp[y] = '\0';
  };
  for (const char* x = input_line; *x; ++x) {
    const char c = *x;
    if (c == '"') {
      y = 0;
      temp[0] = '\0';
      for (++x; *x && *x != '"'; ++x) store(*x);
      temp[y] = '\0';
      if (parse_field == get_field) return;
      ++parse_field;
      skip_comma = true;
      if (*x == '\0') break;
    } else if (c == ',' && skip_comma) {
      skip_comma = false;
      y = 0;
    } else if (c == ',') {
      temp[y] = '\0';
      y = 0;
      if (parse_field == get_field) return;
      ++parse_field;
    } else {
      store(c);
    }
  }
}
