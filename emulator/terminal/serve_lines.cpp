// The start line names every listener, and says so when telnet carries
// passwords in the clear. The terminal lines end before the web server,
// which then ends every session left (a waiting dialog with Cancel).
#include "emulator/terminal/serve_lines.h"

#include "emulator/core/shown_text.h"
#include "emulator/web/web_server.h"

#include <pthread.h>

#include <iostream>

namespace ventarw::terminal {

namespace {

// Binds the web server and the terminal listeners over one store, prints where each listens, and
// runs them until a stop signal. The order matters: signals are blocked first, every listener is
// bound before the start line is put together, and the terminal lines start only after it is
// printed. The helper here puts a host with a colon in brackets, so ::1 with port 22 shows as
// [::1]:22.
std::string shown(const web::ListenAddress& at, std::uint16_t port) {
  return (at.host.find(':') != std::string::npos ? "[" + at.host + "]" : at.host) + ":" + std::to_string(port);
}

}  // namespace

int run_serve_lines(const web::ServeOptions& options, bool web_listener, const LineOptions& lines, Store& store,
                    web::PasswordLookup passwords) {
  const sigset_t stop_signals = web::block_serve_signals();
  signal(SIGPIPE, SIG_IGN);

  web::WebServer server(options, store, std::move(passwords));
  std::vector<std::string> where;
  if (web_listener) {
    web::ListenAddress bound = options.listen;
    bound.port = server.bind();
    where.push_back(web::url_of(bound));
  }
  TerminalServer terminals(server.app(), options.idle_timeout, lines);
  const TerminalServer::Ports ports = terminals.bind();
  if (lines.ssh)
    where.push_back("SSH on " + shown(*lines.ssh, ports.ssh) + " (host key " + terminals.host_key_fingerprint() + ")");
  if (lines.telnet)
    where.push_back("telnet on " + shown(*lines.telnet, ports.telnet) +
                    (web::is_loopback(lines.telnet->host) ? "" : " (passwords travel in the clear)"));
  std::string joined;
  for (const std::string& w : where) joined += (joined.empty() ? "" : ", ") + w;
  std::cout << "ventarw: serving " << options.argline << " on " << joined
            << web::metrics_note(options, server.bind_metrics()) << " (Ctrl-C to stop)" << std::endl;
  terminals.start();
  web::run_until_signalled(
      stop_signals, [&] { server.run(); },
      [&] {
        terminals.stop();
        server.stop();
      },
      [&] { server.reopen_log(); });
  terminals.stop();
  const std::size_t open = server.session_count();
  std::cout << "ventarw: stopped; " << counted(open, "open session") << (open == 1 ? " ends" : " end") << " now"
            << std::endl;
  return 0;
}

}  // namespace ventarw::terminal
