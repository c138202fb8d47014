// User records as JSON: one object per record, keyed by the user variable
// names of the field list (not NAME, which is derived), numbers as JSON
// numbers, dates as "YYYY-MM-DD" ("" for no date).
#pragma once

#include "emulator/core/code_page.h"
#include "emulator/core/user_record.h"

#include "emulator/cli/json_file.h"

#include <string>
#include <vector>

namespace ventarw::cli {

// Every record of the document (an array, or one object), checked whole:
// unknown keys, values of the wrong type, numbers out of range, bad dates,
// a character the code page lacks and an ID given twice are errors naming
// the file, the record and the key. Keys a record leaves out take their
// empty value; texts are encoded into the code page and cut to their field.
std::vector<UserRecord> users_from_json(const Json& document, const std::string& path, const CodePage& page);

// Every key in field-list order, texts decoded from the code page.
Json user_to_json(const UserRecord& record, const CodePage& page);

}  // namespace ventarw::cli
