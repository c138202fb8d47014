// Number texts without the C library's formatter, and the date text of user
// and system variables, decoded by the host.
#include "questionnaire/date_text.h"

#include "host/ventarw.h"

#include <algorithm>
#include <cstring>

CutText& CutText::text(std::string_view piece) {
  const std::size_t n = std::min(piece.size(), room_);
  std::memcpy(out_, piece.data(), n);
  out_ += n;
  room_ -= n;
  return *this;
}

CutText& CutText::number(std::uint32_t value, unsigned digits) {
  char reversed[10];
  unsigned n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  char text[16];
  unsigned length = 0;
  for (; length + n < digits && length < sizeof text - sizeof reversed; ++length) text[length] = '0';
  while (n > 0) text[length++] = reversed[--n];
  return this->text({text, length});
}

CutText& CutText::signed_number(std::int32_t value) {
  if (value >= 0) return number(static_cast<std::uint32_t>(value));
  text("-");
  return number(0u - static_cast<std::uint32_t>(value));
}

void write_host_date(std::uint32_t date, char* info) {
  std::uint16_t fld_yr = 0, fld_mm = 0, fld_dd = 0;
  info[0] = '\0';
  VNDATEDECODE(date, &fld_yr, &fld_mm, &fld_dd);
  CutText(info, 20).number(fld_mm).text("/").number(fld_dd).text("/").number(fld_yr);
}
