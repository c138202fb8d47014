// System settings as one JSON object keyed SYSTEMNAME, PAGEFROM, PAGETO
// (minutes after midnight), CREDITCARD, ADULTAGE, TIMEZONE, LONGDATEFORMAT,
// SHORTDATEFORMAT and TIMEFORMAT (the host's date and time pictures),
// BROWSER and CODEPAGE (one of the code pages of code_page.h, any spelling
// of it: "1252", "CP1252", "utf-8", ...).
#pragma once

#include "emulator/core/settings.h"

#include "emulator/cli/json_file.h"

#include <string>
#include <vector>

namespace ventarw::cli {

// The settings `base` with the keys the object gives changed. An unknown
// key, or a value that does not fit what its setting means (a text past its
// width, a character the code page lacks, a code page ventarw does not know,
// a page time that is no time of day, a picture that shows no date or time),
// is an error naming the file and the key; a picture letter that most
// likely means another part (M for minutes in a time) adds a line, naming
// them too, to `warnings`.
Settings settings_from_json(const Json& document, const std::string& path, Settings base,
                            std::vector<std::string>* warnings = nullptr);

Json settings_to_json(const Settings& settings);

}  // namespace ventarw::cli
