// Windows-style date and time pictures, as the host's long date, short date
// and time formats are written: d dd ddd dddd M MM MMM MMMM y yy yyyy h hh H HH
// m mm s ss t tt, text in single quotes ('' for a quote), any other
// character as it stands. Names are English.
#pragma once

#include "emulator/core/host_date.h"

#include <string>
#include <string_view>

namespace ventarw {

// A run of one picture letter longer than any of its forms uses its longest
// form ("ddddd" as "dddd"), a run between two forms the shorter ("yyy" as "yy").
std::string format_date_picture(std::string_view picture, const DateTime& value);

// The picture without its quoted texts, for checks of what it will show;
// `open_quote` tells whether a quote is never closed (its text then runs to
// the end).
std::string unquoted_picture(std::string_view picture, bool& open_quote);
// d, M, y, h, H, m, s and t.
bool is_picture_letter(char c);

}  // namespace ventarw
