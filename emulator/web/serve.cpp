// run_serve: a WebServer on the listen address until SIGINT or SIGTERM. The
// signals are taken by one thread with sigwait, so that stopping is ordinary
// code and not a signal handler.
#include "emulator/web/serve.h"

#include "emulator/web/web_server.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <iostream>
#include <thread>

namespace ventarw::web {

namespace {

// Blocks SIGINT and SIGTERM in this thread and every thread made after it.
sigset_t block_stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return set;
}

}  // namespace

int run_serve(const ServeOptions& options, Store& store, PasswordLookup passwords) {
  sigset_t stop_signals = block_stop_signals();
  WebServer server(options, store, std::move(passwords));
  const std::uint16_t port = server.bind();
  ListenAddress bound = options.listen;
  bound.port = port;
  std::cout << "ventarw: serving " << options.argline << " on " << url_of(bound)
            << (options.open ? " without sign-in" : "") << " (Ctrl-C to stop)" << std::endl;

  std::atomic<bool> served{false};
  std::thread stopper([&] {
    int signal = 0;
    sigwait(&stop_signals, &signal);
    // A stop that comes before the server runs would be lost: repeat it.
    while (!served) {
      server.stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  server.run();
  served = true;
  // Wakes the stopper when the server ended on its own.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  std::cout << "ventarw: stopped; " << server.session_count() << " open sessions end now" << std::endl;
  return 0;
}

}  // namespace ventarw::web
