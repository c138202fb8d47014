// The date text of user and system variables: month, "/", day, "/", year in
// decimal without leading zeros, exactly as the host decodes the date.
#pragma once

#include <cstdint>

// info receives at most 17 characters and the terminating zero.
void write_host_date(std::uint32_t date, char* info);
