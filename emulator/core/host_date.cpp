// Host date encoding, calendar arithmetic and ISO date texts.
#include "emulator/core/host_date.h"

#include <cstdio>

namespace ventarw {

namespace {

// Bit layout of the host value. Columns: field, shift, mask after the shift.
struct DateBits {
  // A pointer to member lets encode_host_date and decode_host_date walk the same table, so the two
  // cannot disagree about the layout.
  std::uint16_t DateTime::*field;
  unsigned shift;
  std::uint32_t mask;
};
// The masks cover 12 + 4 + 5 + 5 + 6 bits, filling all 32 without gap or overlap. With the year on
// top, encoded values sort in time order. 2024-03-15 10:30 becomes 0x7E837A9E.
constexpr DateBits kDateBits[] = {
    // clang-format off
    {&DateTime::year,   20, 0xFFF},
    {&DateTime::month,  16, 0x00F},
    {&DateTime::day,    11, 0x01F},
    {&DateTime::hour,    6, 0x01F},
    {&DateTime::minute,  0, 0x03F},
    // clang-format on
};

bool leap(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Reads exactly `width` decimal digits at text[at].
std::optional<std::uint16_t> digits(std::string_view text, std::size_t at, std::size_t width) {
  if (at + width > text.size()) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = at; i < at + width; ++i) {
    // Signs and spaces end the read too, so "+7" is no number. The widths used here, 2 and 4, give
    // at most 9999, which fits the 16-bit result.
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

unsigned days_in_month(unsigned year, unsigned month) {
  constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Keeps the index month - 1 inside the table; month 0 would wrap round to a huge one.
  if (month < 1 || month > 12) return 0;
  return month == 2 && leap(year) ? 29 : kDays[month - 1];
}

unsigned day_of_week(unsigned year, unsigned month, unsigned day) {
  // Sakamoto's method on the proleptic Gregorian calendar.
  constexpr unsigned kOffset[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count with the year before, so a leap day tells only from March on. For
  // 2024-03-15 the sum is 2024 + 506 - 20 + 5 + 2 + 15 = 2532, remainder 5: Friday.
  if (month < 3) year -= 1;
  return (year + year / 4 - year / 100 + year / 400 + kOffset[(month - 1) % 12] + day) % 7;
}

bool is_valid(const DateTime& v) {
  // 4095 is the largest year that the 12 bits of the host value hold.
  return v.year >= 1 && v.year <= 4095 && v.month >= 1 && v.month <= 12 && v.day >= 1 &&
         v.day <= days_in_month(v.year, v.month) && v.hour <= 23 && v.minute <= 59 && v.second <= 59;
}

std::uint32_t encode_host_date(const DateTime& value) {
  // No valid date encodes to 0, since its year is at least 1.
  if (!is_valid(value)) return 0;
  std::uint32_t encoded = 0;
  for (const DateBits& bits : kDateBits) encoded |= (value.*bits.field & bits.mask) << bits.shift;
  return encoded;
}

DateTime decode_host_date(std::uint32_t value) {
  DateTime decoded;
  // Nothing is validated: a month of 15 or a minute of 63 can come out. The seconds stay 0.
  for (const DateBits& bits : kDateBits)
    decoded.*bits.field = static_cast<std::uint16_t>(value >> bits.shift & bits.mask);
  return decoded;
}

std::optional<DateTime> parse_iso_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
  if (!year || !month || !day) return std::nullopt;
  DateTime value{*year, *month, *day, 0, 0, 0};
  if (!is_valid(value)) return std::nullopt;
  return value;
}

std::optional<DateTime> parse_iso_date_time(std::string_view text) {
  if (text.size() != 19 || text[10] != 'T' || text[13] != ':' || text[16] != ':') return std::nullopt;
  auto date = parse_iso_date(text.substr(0, 10));
  auto hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
  if (!date || !hour || !minute || !second) return std::nullopt;
  DateTime value = *date;
  value.hour = *hour;
  value.minute = *minute;
  value.second = *second;
  // The date has passed already; this refuses times such as 24:00:00 or a second of 60.
  if (!is_valid(value)) return std::nullopt;
  return value;
}

std::string format_iso_date(std::uint32_t value) {
  if (value == 0) return "";
  const DateTime d = decode_host_date(value);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", unsigned{d.year}, unsigned{d.month}, unsigned{d.day});
  return text;
}

}  // namespace ventarw
