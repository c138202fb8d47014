// The export of applications: one row per application, one column per item
// (answer_views.h), as CSV or JSON. The CSV is RFC 4180 (every field that
// needs it quoted, CR LF between records) in UTF-8, and no cell a
// spreadsheet would take for a formula: a cell or header that starts with
// "=", "+", "-", "@", a tab or a carriage return gets a single quote before
// it and is quoted, so that it reads as the text the caller typed.
#pragma once

#include "emulator/core/answer_views.h"

#include <string>
#include <string_view>
#include <vector>

namespace ventarw {

// One CSV field, guarded and quoted as needed.
std::string csv_field(std::string_view text);

// With `bom`, the file starts with UTF-8's byte-order mark, which some
// spreadsheets need to read it as UTF-8.
std::string export_csv(const std::vector<Application>& applications, bool bom);
// An array of objects, the headers their keys, in column order: a text or a
// single choice is a string (null when nothing is chosen), a multiple-
// selection list an array of its entries, a check box true or false, an
// item the application did not reach null.
std::string export_json(const std::vector<Application>& applications);

}  // namespace ventarw
