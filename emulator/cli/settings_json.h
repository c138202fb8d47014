// System settings as one JSON object keyed SYSTEMNAME, PAGEFROM, PAGETO
// (minutes after midnight), CREDITCARD, ADULTAGE, TIMEZONE, LONGDATEFORMAT,
// SHORTDATEFORMAT and TIMEFORMAT (the host's date and time pictures),
// BROWSER and CODEPAGE (one of the code pages of code_page.h, any spelling
// of it: "1252", "CP1252", "utf-8", ...).
#pragma once

#include "emulator/core/settings.h"

#include "emulator/cli/json_file.h"

#include <string>

namespace ventarw::cli {

// The settings `base` with the keys the object gives changed; an unknown key
// or a value that does not fit (a code page ventarw does not know) is an
// error naming the file and the key.
Settings settings_from_json(const Json& document, const std::string& path, Settings base);

Json settings_to_json(const Settings& settings);

}  // namespace ventarw::cli
