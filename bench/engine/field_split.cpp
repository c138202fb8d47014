// A quoted field runs to the next quote and whatever follows it up to the next
// comma belongs to no field; a plain field runs to the next comma.
#include "bench/engine/field_split.h"

std::size_t split_fields(const char* line, FieldSpan* fields, std::size_t capacity, std::size_t& line_length) {
  const char* p = line;
  std::size_t count = 0;
  while (*p != '\0') {
    const char* begin = p;
    const char* end;
    if (*p == '"') {
      begin = ++p;
      while (*p != '\0' && *p != '"') ++p;
      end = p;
      while (*p != '\0' && *p != ',') ++p;
    } else {
      while (*p != '\0' && *p != ',') ++p;
      end = p;
    }
    if (count < capacity) fields[count] = FieldSpan{begin, static_cast<std::size_t>(end - begin)};
    ++count;
    if (*p == ',') ++p;
  }
  line_length = static_cast<std::size_t>(p - line);
  return count;
}
