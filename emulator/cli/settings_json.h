// System settings as one JSON object keyed SYSTEMNAME, PAGEFROM, PAGETO
// (minutes after midnight), CREDITCARD, ADULTAGE, TIMEZONE, LONGDATEFORMAT,
// SHORTDATEFORMAT and TIMEFORMAT (the host's date and time pictures).
#pragma once

#include "emulator/core/settings.h"

#include "emulator/cli/json_file.h"

#include <string>

namespace ventarw::cli {

// The settings `base` with the keys the object gives changed; an unknown key
// or a value that does not fit is an error naming the file and the key.
Settings settings_from_json(const Json& document, const std::string& path, Settings base);

Json settings_to_json(const Settings& settings);

}  // namespace ventarw::cli
