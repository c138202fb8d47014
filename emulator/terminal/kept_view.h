// A terminal caller's dialog as their session keeps it between lines: the
// view with what they typed so far, and the terminal it was drawn for.
#pragma once

#include "emulator/terminal/terminal_view.h"

namespace ventarw::terminal {

struct KeptView {
  TerminalView view;
  TerminalTraits traits;
};

}  // namespace ventarw::terminal
