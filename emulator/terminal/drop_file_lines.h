// The lines of a drop file as hosts write them, each with its own line end
// kept apart, so that a file can be read and also written back with every
// line but the changed ones byte for byte as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ventarw::terminal {

struct DropFileLine {
  std::string_view text;  // without its line end
  std::string_view end;   // "\r\n", "\n", or "" for a last line without one
};

// Lines end at LF, a CR before it belonging to the end; a last line without
// an end is a line, and a DOS end-of-file mark (Ctrl-Z) ends the text. A
// UTF-8 byte-order mark before line 1 is passed over.
std::vector<DropFileLine> split_drop_file_lines(std::string_view bytes);

// Overwrites the bytes (a file that held a password) so that no copy of
// them is left in freed memory; the compiler may not leave the stores out.
void wipe(std::string& bytes);

}  // namespace ventarw::terminal
