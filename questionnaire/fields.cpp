// Field extraction and numeric fields: every script line, list line and the
// argument line are read by these rules, by both engines.
#include "questionnaire/fields.h"

#include "plugin/questionnaire.h"

#include <algorithm>
#include <array>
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

std::int16_t field_number(const char* text, std::size_t length) {
  const char* const end = text + length;
  while (text < end && is_space(*text)) ++text;
  bool negative = false;
  if (text < end && (*text == '+' || *text == '-')) negative = *text++ == '-';
  std::uint32_t value = 0;
  for (; text < end && *text >= '0' && *text <= '9'; ++text) value = value * 10u + static_cast<std::uint32_t>(*text - '0');
  return static_cast<std::int16_t>((negative ? 0u - value : value) & 0xFFFFu);
}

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

namespace {

// Bytes that end a run of plain characters: the comma and the quote, and the
// bytes that can stand just past a line (its zero, carriage return or line
// feed). Inside a line these last three are plain characters.
constexpr auto kStops = [] {
  std::array<bool, 256> stops{};
  for (unsigned char c : {',', '"', '\0', '\r', '\n'}) stops[c] = true;
  return stops;
}();

}  // namespace

void LineFields::index(const char* input_line) { index(std::string_view(input_line)); }

// One pass over the line as the buffer-writing rules go, without writing: the
// text the buffer would hold is always one stretch of the line, plus the stray
// characters after a closing quote, so each field's text is kept as two
// ranges. The rules: a quoted field runs to the next quote (or the line's end)
// and the comma after it starts no field; text after a closing quote is
// written on behind it; a field beyond the last leaves the text written last.
void LineFields::index(std::string_view line) {
  line_ = line.data();
  count_ = 0;
  empty_ = line.empty();
  if (empty_) return;
  const char* const base = line.data();
  const char* const end = base + line.size();
  const auto at = [base](const char* p) { return static_cast<std::uint32_t>(p - base); };
  const auto complete = [this](const Text& t) {
    if (count_ == fields_.size()) fields_.resize(count_ * 2 + 16);
    fields_[count_++] = t;
  };
  Text now;                // what the buffer holds
  bool reset = true;       // the write position is back at the start
  bool after_quote = false;
  bool skip_comma = false;
  const char* p = base;
  while (p < end) {
    if (*p == '"') {
      const void* hit = std::memchr(p + 1, '"', static_cast<std::size_t>(end - (p + 1)));
      const char* const close = hit != nullptr ? static_cast<const char*>(hit) : end;
      now = {at(p + 1), at(close), at(close) + 1, at(close) + 1};
      reset = false;
      after_quote = true;
      complete(now);
      skip_comma = true;
      if (close == end) break;
      p = close + 1;
    } else if (*p == ',') {
      if (!skip_comma) {
        if (reset) now = {};  // the terminator lands at the start
        complete(now);
      }
      skip_comma = false;
      reset = true;
      after_quote = false;
      ++p;
    } else {
      // A run of plain characters, up to the next comma, quote or the end,
      // is written on as one: it starts the text, or lengthens the field's
      // own stretch or the stray characters after its closing quote.
      const char* run = p + 1;
      for (;;) {
        while (!kStops[static_cast<unsigned char>(*run)]) ++run;
        if (run >= end || *run == ',' || *run == '"') break;
        ++run;
      }
      if (reset) {
        now = {at(p), at(run), 0, 0};
        reset = false;
      } else if (after_quote) {
        now.stray_end = at(run);
      } else {
        now.end = at(run);
      }
      p = run;
    }
  }
  last_ = now;
}

std::int16_t LineFields::number(std::int16_t get_field, std::size_t capacity) const {
  if (empty_) return 0;
  const Text& t = text(get_field);
  const std::size_t own = std::min<std::size_t>(t.end - t.begin, capacity);
  const std::size_t stray = std::min<std::size_t>(t.stray_end - t.stray_begin, capacity - own);
  if (stray == 0) return field_number(line_ + t.begin, own);
  std::string joined(line_ + t.begin, own);
  joined.append(line_ + t.stray_begin, stray);
  return field_number(joined.c_str());
}

std::uint64_t LineFields::key(std::int16_t get_field, std::size_t capacity, bool upper) const {
  if (empty_) return 0;
  const Text& t = text(get_field);
  const std::size_t own = std::min<std::size_t>(t.end - t.begin, capacity);
  const std::size_t stray = std::min<std::size_t>(t.stray_end - t.stray_begin, capacity - own);
  if (own + stray == 0 || own + stray > 8) return 0;
  std::uint64_t key = 0;
  unsigned shift = 0;
  const auto pack = [&](const char* from, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i, shift += 8) {
      char c = from[i];
      if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      key |= std::uint64_t{static_cast<unsigned char>(c)} << shift;
    }
  };
  pack(line_ + t.begin, own);
  pack(line_ + t.stray_begin, stray);
  return key;
}

void extract_field(const char* input_line, char* temp, std::int16_t get_field, std::size_t capacity) {
  LineFields fields;
  fields.index(input_line);
  fields.copy(get_field, temp, capacity);
}
