// Script lines and fields: the numeric-field rule and command-code reading
// shared by the dialog builder and the answer writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The fields of one line, found in one pass, so that a command reading k
// fields scans its line once rather than k times. The line must stay as it
// is while the index is used.
class LineFields {
 public:
  void index(const char* input_line);
  // As extract_field, from the indexed line.
  void copy(std::int16_t get_field, char* temp, std::size_t capacity) const;

 private:
  // A field's text: a stretch of the line, then the stray characters after
  // a closing quote.
  struct Text {
    std::size_t begin = 0, end = 0, stray_begin = 0, stray_end = 0;
  };

  const char* line_ = nullptr;
  std::vector<Text> fields_;  // the completed fields, kept allocated from line to line
  Text last_;                 // the text written last, for a field beyond the last
};

// Field get_field (from 1) of input_line into temp, cut to capacity
// characters; an empty line leaves temp as it was. Questionnaire::cqparse and
// the script checker both read fields through this one function.
void extract_field(const char* input_line, char* temp, std::int16_t get_field, std::size_t capacity);

// The C library's atol on text, kept to its low 16 bits as a signed value.
std::int16_t field_number(const char* text);
// The same decimal conversion, kept to 32 bits (the assignment table's rule).
std::uint32_t field_number32(const char* text);

// Upper-cases the ASCII letters a to z in place.
void upper_ascii(char* text);

// Bounded copy: at most capacity characters of src, always terminated.
void copy_field(char* dest, const char* src, std::size_t capacity);

// printf into a buffer of `size` bytes; a longer text is cut to fit.
void format_cut(char* dest, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
