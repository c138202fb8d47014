// What an edit box may hold, one rule for every way text gets in (a posted
// form, a terminal's keys, a run's answers file): a box of one line never
// holds a line break, and no box holds a control character, so that a typed
// text can neither forge a line of an answers file nor put escapes into it.
#pragma once

#include "emulator/core/dialog.h"

#include <string>
#include <string_view>

namespace ventarw {

// A box the script made one line high (13 units): the system's edit control
// of one line holds no line break.
bool holds_one_line(const DialogItem& item);

// Why a character, decoded from the code page, may not go into a box, or
// empty when it may. Refused: C0 (U+0000-U+001F) but for CR and LF in a box
// of several lines, DEL (U+007F) and C1 (U+0080-U+009F, which terminals
// take as controls too).
std::string character_refusal(char32_t code, bool one_line);

// The same for a text (UTF-8): the refusal of its first character that may
// not go in, or empty. A byte that is no UTF-8 is not this rule's concern.
std::string text_refusal(std::string_view utf8, bool one_line);

}  // namespace ventarw
