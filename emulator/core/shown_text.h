// Outside text on its way into a message or onto the operator's terminal.
// Scripts, answers files and records may hold any byte and any length: a
// message quotes only the start of a long value, and no byte of such text
// may reach a terminal as a control character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ventarw {

// Control characters (0 to 31, and DEL) as C escapes: \a \b \t \n \v \f \r,
// the others as three-digit octal (ESC is \033), the form of the call trace.
// Every other byte stands as it is: a backslash too, so that DOS names stay
// readable, and bytes from 128 up, which are text of the board's code page.
void append_escaped(std::string& out, std::string_view text);
std::string escaped(std::string_view text);

// How many bytes of an outside value a message quotes at the most.
inline constexpr std::size_t kExcerptLength = 40;

// The value between two `quote`s; a longer one is cut and says how long it
// was: "abcd..." (100000000 bytes).
std::string excerpt(std::string_view value, char quote = '"');

// "1 open session", "2 open sessions": the noun in the plural unless n is 1.
std::string counted(std::size_t n, std::string_view noun);

}  // namespace ventarw
