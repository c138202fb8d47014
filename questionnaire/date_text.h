// The number texts of user and system variables: decimal without leading
// zeros, written as the C library's printf writes them into a buffer of a
// given size (cut to one character less, then the zero); and the date text:
// month, "/", day, "/", year, exactly as the host decodes the date.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// A text written into a buffer of `size` bytes, cut as snprintf cuts it.
class CutText {
 public:
  CutText(char* out, std::size_t size) : out_(out), room_(size - 1) {}
  ~CutText() { *out_ = '\0'; }
  CutText(const CutText&) = delete;
  CutText& operator=(const CutText&) = delete;

  CutText& text(std::string_view piece);
  // At least `digits` digits, zeros in front (printf's %0<digits>u).
  CutText& number(std::uint32_t value, unsigned digits = 1);
  // printf's %ld of a 32-bit value.
  CutText& signed_number(std::int32_t value);

 private:
  char* out_;
  std::size_t room_;
};

// info receives at most 17 characters and the terminating zero.
void write_host_date(std::uint32_t date, char* info);
