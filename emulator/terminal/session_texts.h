// What a terminal caller's screen says outside the dialog: the end of the
// questionnaire (with the message boxes shown meanwhile), the idle warning,
// and the farewell for each way a session ends otherwise (the texts a door
// shares with the lines are in line_texts.h).
#pragma once

#include "emulator/terminal/terminal_view.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace ventarw::web {
class WebApp;
struct Session;
enum class EndCause : std::uint8_t;
}  // namespace ventarw::web

namespace ventarw::terminal {

// What the last screen says of the questionnaire's end.
std::string ending(const web::Session& s);
std::u32string idle_warning(std::chrono::seconds left);
const char* farewell(web::EndCause cause);
// A last screen of its own: the dialog's remains cleared, the cursor shown.
std::string last_screen(const std::string& text);
// Under the session's lock: the last screen's text (its messages taken).
std::string closing_text(const web::WebApp& app, web::Session& s, Charset charset);

}  // namespace ventarw::terminal
