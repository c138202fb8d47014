// A signed-in caller on a terminal line: their session (the web's, so one
// line at a time whichever kind), the dialog drawn by the view, keys to the
// view, each closing to the host thread, until the questionnaire ends, the
// line drops (the dialog then waits in the session for the idle time) or
// the caller is idle too long (warned first).
#pragma once

#include "emulator/core/answer_set.h"
#include "emulator/terminal/line_io.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace ventarw::web {
class WebApp;
}

namespace ventarw::terminal {

void serve_caller(web::WebApp& app, LineIo& line, std::uint32_t user_id, std::chrono::seconds idle,
                  const std::atomic<bool>& stopping, SlotLine from);

// How long before an idle line closes its caller is warned: a minute, or
// the whole idle time when that is shorter. The warning stands on the
// status line.
std::chrono::seconds idle_warning_lead(std::chrono::seconds idle);

}  // namespace ventarw::terminal
