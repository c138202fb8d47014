// Reading one JSON value as a field of a given kind: whole numbers within a
// range, texts, ISO dates. A value that does not fit throws a CliError whose
// message says what was wanted; callers put the file, record and key first.
#pragma once

#include "emulator/cli/json_file.h"

#include <cstdint>
#include <string>

namespace ventarw::cli {

std::uint32_t whole_number(const Json& value, std::uint32_t max);
std::string text_value(const Json& value);
// "YYYY-MM-DD" as a host date; "" is no date (0).
std::uint32_t date_value(const Json& value);

}  // namespace ventarw::cli
