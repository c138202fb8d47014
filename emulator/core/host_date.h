// The host's own 32-bit date-and-time value: year << 20 | month << 16 |
// day << 11 | hour << 6 | minute, minute resolution, 0 for "no date". Also
// the calendar helpers and the ISO texts used for --now and JSON dates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ventarw {

struct DateTime {
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t day = 0;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;  // kept by the clock; the host value drops it

  bool operator==(const DateTime&) const = default;
};

// A real calendar date (years 1 to 4095) with a time of day.
bool is_valid(const DateTime& value);
unsigned days_in_month(unsigned year, unsigned month);
// 0 for Sunday to 6 for Saturday.
unsigned day_of_week(unsigned year, unsigned month, unsigned day);

// Encodes a valid value (seconds dropped); an invalid one gives 0.
std::uint32_t encode_host_date(const DateTime& value);
// Decodes any value; 0 decodes to all zeros.
DateTime decode_host_date(std::uint32_t value);

// "YYYY-MM-DD" (midnight) and "YYYY-MM-DDTHH:MM:SS"; nothing for any other
// text or an impossible date.
std::optional<DateTime> parse_iso_date(std::string_view text);
std::optional<DateTime> parse_iso_date_time(std::string_view text);
// "YYYY-MM-DD" of a host value; "" for 0.
std::string format_iso_date(std::uint32_t value);

}  // namespace ventarw
