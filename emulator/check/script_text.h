// A script as the module reads it: the pieces the line reader delivers, each
// with the number of the physical line it came from, and its fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ventarw::check {

struct ScriptLine {
  unsigned number = 0;     // physical line, from 1
  std::string text;        // at most one read's characters, as the reader gives them
  bool continued = false;  // the rest of a longer physical line
  bool overlong = false;   // a physical line that is longer than one read

  // Field n (from 1) cut to `capacity` characters, by the module's extractor.
  std::string field(int n, std::size_t capacity) const;
  // Field n as long as a line can be.
  std::string field(int n) const { return full_field(n); }
  // The uncut field, to tell whether a buffer would cut it.
  std::string full_field(int n) const;
  // How many fields the line holds as the extractor delimits them; a field
  // asked for beyond these reads as the text written last.
  int field_count() const;
  // Field 1 upper-cased, as the engines compare it.
  std::string code() const;
};

// Every piece of the file, or nothing when it cannot be opened.
std::optional<std::vector<ScriptLine>> read_script(const std::string& dos_name);

// Text to a number as the engines read numeric fields.
std::int16_t number_of(const std::string& text);
std::string upper(std::string text);

}  // namespace ventarw::check
