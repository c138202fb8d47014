// Texts a caller's line shows around the dialog, the same on the terminal
// lines of serve and on a door: board text in the terminal's character set,
// a notice on the screen's last row, and the last screen's sentences.
#pragma once

#include "emulator/terminal/terminal_view.h"

#include <string>

namespace ventarw::terminal {

// A text of the board (UTF-8) for the terminal: as it is for UTF-8, else
// each character in the terminal's set, '?' for what it lacks.
std::string for_terminal(const std::string& utf8, Charset charset);
// Line breaks as a terminal in raw mode needs them: CR LF.
std::string lines_of(const std::string& text);
// `text` in inverse video on the screen's last row, the cursor put back
// where it was, with the terminal's bell.
std::string last_row_notice(const TerminalTraits& traits, const std::string& text);

// What the last screen says of the questionnaire's end.
inline constexpr const char* kEndStopped = "The questionnaire stopped: the board's operator has been told.";
inline constexpr const char* kEndClosed = "The questionnaire closed; nothing more was sent.";
inline constexpr const char* kEndIncomplete =
    "The questionnaire ended without writing answers; the operator has been told.";
inline constexpr const char* kEndSent = "Thank you: your answers were sent.";

}  // namespace ventarw::terminal
