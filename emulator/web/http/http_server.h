// The HTTP server under the seam: event-driven, so a connection waiting for
// its client costs no thread, and bounded in what one client may hold: a
// deadline for each whole request, caps on its parts, connections per
// address and in all, and what all hold at once: descriptors (shared with
// the terminal lines) and request bytes. Handlers may wait (for the host thread): a bounded
// number of them run at once, and only ever for requests that have arrived
// whole.
#pragma once

#include "emulator/web/http/http_message.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ventarw::web::http {

struct HttpLimits {
  // The request line, the header lines and the body must all have arrived
  // within this time of the request's first byte (408 otherwise).
  std::chrono::milliseconds request_deadline{10'000};
  // A kept-alive connection waits this long for its next request.
  std::chrono::milliseconds keep_alive_idle{15'000};
  // A response must be taken by the client within this time.
  std::chrono::milliseconds write_deadline{10'000};
  std::size_t max_header_bytes = 32 * 1024;  // request line and header lines (431)
  std::size_t max_header_count = 100;        // header lines (431)
  std::size_t max_uri = 8 * 1024;            // the request target (414)
  std::size_t max_body = 1024 * 1024;        // (413)
  // In all, and never past the process's descriptor budget (web and
  // terminal lines together); idle ones give way, then the oldest
  // incomplete request, then 503.
  std::size_t max_connections = 4096;
  std::size_t max_per_address = 512;  // from one address; its idle, then its oldest incomplete give way; then 429
  // Addresses the cap per address does not apply to: a proxy the sysop named
  // carries every caller behind it (those are told apart by the sign-in's
  // limits); the cap in all still does.
  std::function<bool(const std::string& address)> uncapped;
  // Request bytes held at once across all connections: the header lines
  // and the declared body of every request being read (503 with
  // Retry-After past it), so that callers each sending a large body cannot
  // take the server's memory.
  std::size_t max_bytes_held = std::size_t{32} << 20;
  // Paths whose body is capped below max_body (the sign-in form's; 413).
  std::vector<std::pair<std::string, std::size_t>> small_bodies;
  // Where the refusals at the caps are told, once per interval with counts.
  std::function<void(const std::string& line)> log;
  // Counts each connection turned away at a cap (the metrics' refusals); null: not counted.
  std::atomic<std::uint64_t>* turned_away = nullptr;
  unsigned handler_threads = 32;  // handlers at work at once
  unsigned io_threads = 4;        // event-loop threads kept free of handlers
};

class HttpServer {
 public:
  // Runs for every request that arrived whole; several at once.
  using Handler = std::function<void(Request&, Response&)>;
  // Runs for every response before it is sent, the server's own refusals
  // included: the place for headers that every response carries and for
  // the page of an error that has none.
  using Finisher = std::function<void(Response&)>;

  HttpServer(HttpLimits limits, Handler handler, Finisher finisher);
  // Ends what run() left.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens on the address (port 0: any free one); gives the port, or 0 when
  // the address cannot be had: another server there, or not this machine's.
  std::uint16_t bind(const std::string& host, std::uint16_t port);
  // Listens on a socket already bound and listening (handed over by the
  // service manager) in place of bind(); its port, or 0 when it is none.
  std::uint16_t adopt(int fd);
  // Serves until stop(), which may come before it (then it returns at once);
  // when it returns, no handler runs any more.
  void run();
  // From any thread.
  void stop();

  // The library's side; known to the implementation only.
  struct Impl;

 private:
  void take_descriptors();
  std::unique_ptr<Impl> impl_;
};

}  // namespace ventarw::web::http
