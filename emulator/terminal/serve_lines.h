// `ventarw serve` with terminal lines: the web server (its listener unless
// switched off) and the SSH and telnet listeners over one host, until
// SIGINT or SIGTERM.
#pragma once

#include "emulator/terminal/terminal_server.h"
#include "emulator/web/serve.h"

namespace ventarw::terminal {

// Serves until SIGINT or SIGTERM; gives the exit code. Throws web::ServeError.
int run_serve_lines(const web::ServeOptions& options, bool web_listener, const LineOptions& lines, Store& store,
                    web::PasswordLookup passwords);

}  // namespace ventarw::terminal
