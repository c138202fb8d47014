// Field values out of JSON, checked as strictly as a form would check them.
#include "emulator/cli/json_values.h"

#include "emulator/cli/cli_error.h"
#include "emulator/cli/json_file.h"
#include "emulator/core/host_date.h"
#include "emulator/core/shown_text.h"

namespace ventarw::cli {

// Accepts JSON integers only, so 3.0 is refused as a number with a fraction even though its value
// is whole. The error starts at "wants" because callers put the file, record and key in front.
std::uint32_t whole_number(const Json& value, std::uint32_t max) {
  const std::string range = "a whole number from 0 to " + std::to_string(max);
  if (!value.is_number_integer()) throw CliError("wants " + range + ", not " + json_type_name(value));
  // The parser stores non-negative integers as unsigned and negative ones as signed, so each is
  // compared in its own 64-bit type. Narrowing first would turn 4294967296 into 0 and let it pass.
  const bool fits = value.is_number_unsigned() ? value.get<std::uint64_t>() <= max
                                               : value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= max;
  if (!fits) throw CliError(value.dump() + " is out of range: wants " + range);
  return static_cast<std::uint32_t>(value.get<std::uint64_t>());
}

std::string text_value(const Json& value) {
  if (!value.is_string()) throw CliError("wants a string, not " + json_type_name(value));
  return value.get<std::string>();
}

std::uint32_t date_value(const Json& value) {
  if (!value.is_string()) throw CliError("wants a date \"YYYY-MM-DD\", not " + json_type_name(value));
  const std::string text = value.get<std::string>();
  // Returns before the parser sees the text, so an empty field counts as no date instead of a
  // malformed one.
  if (text.empty()) return 0;
  const std::optional<DateTime> date = parse_iso_date(text);
  if (!date) throw CliError(excerpt(text) + " is not a date YYYY-MM-DD");
  return encode_host_date(*date);
}

}  // namespace ventarw::cli
