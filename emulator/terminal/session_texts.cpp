// The texts a terminal caller's screen shows around the dialog: the end of
// the questionnaire, the idle warning, the farewells, each on a screen of
// its own, shared by the lines' loops and the blocking path.
#include "emulator/terminal/session_texts.h"

#include "emulator/terminal/charset.h"
#include "emulator/terminal/line_texts.h"
#include "emulator/web/web_app.h"

namespace ventarw::terminal {

namespace {

// What the screen says when the session ends otherwise than by the
// questionnaire. Columns: why it ended, the text.
struct Farewell {
  web::EndCause cause;
  const char* text;
};
constexpr Farewell kFarewells[] = {
    {web::EndCause::SignedInAgain, "This session has ended: you signed in on another line."},
    {web::EndCause::Idle, "No key for too long: the dialog closed with Cancel."},
    {web::EndCause::Closing, "The board is closing now."},
    {web::EndCause::Left, "This session has ended."},
};

}  // namespace

// What the last screen says of the questionnaire's end.
std::string ending(const web::Session& s) {
  if (!s.error.empty()) return kEndStopped;
  if (s.answered_before) return "You have answered this questionnaire already: it takes each caller's answers once.";
  if (s.dialogs_closed > 0 && s.last_end_code != kEndOk) return kEndClosed;
  if (s.incomplete) return kEndIncomplete;
  return kEndSent;
}

std::u32string idle_warning(std::chrono::seconds left) {
  return U"No key for a while: this line closes in " + utf8_characters(std::to_string(left.count())) +
         U" seconds unless you press one.";
}

const char* farewell(web::EndCause cause) {
  for (const Farewell& row : kFarewells)
    if (row.cause == cause) return row.text;
  return kFarewells[std::size(kFarewells) - 1].text;
}

// A last screen of its own: the dialog's remains cleared, the cursor shown.
std::string last_screen(const std::string& text) { return "\x1b[0m\x1b[H\x1b[2J" + text + "\x1b[?25h"; }

std::string closing_text(const web::WebApp& app, web::Session& s, Charset charset) {
  std::string text;
  const CodePage& page = app.code_page();
  for (const ShownMessage& message : s.messages)
    text +=
        for_terminal(lines_of(page.decode(message.caption) + ": " + page.decode(message.text)), charset) + "\r\n\r\n";
  s.messages.clear();
  return text + ending(s) + "\r\n\r\nPress any key to leave.";
}

}  // namespace ventarw::terminal
