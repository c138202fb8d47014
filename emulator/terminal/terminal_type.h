// What a terminal's type name says about it: the character set to send
// (code page 437 for the terminal programs of bulletin boards that ask for
// it by name, UTF-8 otherwise) and whether it shows ANSI colours.
#pragma once

#include "emulator/terminal/terminal_view.h"

#include <string_view>

namespace ventarw::terminal {

struct TerminalKind {
  Charset charset = Charset::Utf8;
  bool colour = true;
};

// Any case; an empty or unknown name is a UTF-8 terminal with colours.
TerminalKind terminal_kind(std::string_view type);

// A window size as a line reports it, brought within what a screen can be;
// 0 (the client does not know) keeps `fallback`.
unsigned clamp_columns(unsigned columns, unsigned fallback);
unsigned clamp_rows(unsigned rows, unsigned fallback);

}  // namespace ventarw::terminal
