// Whether a script's or list file's bytes are text of the board's code page.
#pragma once

#include "emulator/check/context.h"

namespace ventarw::check {

// Warns where a line's bytes are not text of the code page (an undefined
// 1252 byte, a sequence that is no UTF-8), and where a line under a
// single-byte code page looks like UTF-8 text.
void check_encoding(Context& context, const std::string& file, const ScriptLine& line);
// The same for every line of a list file, once per file.
void check_encoding(Context& context, const std::string& file, const std::vector<ScriptLine>& lines);

}  // namespace ventarw::check
