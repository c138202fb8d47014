// The floor's field splitter: every field of a script line found in one pass
// over its bytes, by the rules the engine's extractor follows, where the
// engine scans the whole line again for each field it takes.
#pragma once

#include <cstddef>

struct FieldSpan {
  const char* text;
  std::size_t length;
};

// Fills up to `capacity` spans (further fields are passed over) and gives the
// number of fields found; `line_length` receives the line's length.
std::size_t split_fields(const char* line, FieldSpan* fields, std::size_t capacity, std::size_t& line_length);
