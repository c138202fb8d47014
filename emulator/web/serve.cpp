// run_serve: a WebServer on the listen address until SIGINT or SIGTERM. The
// signals are taken by one thread with sigwait, so that stopping is ordinary
// code and not a signal handler.
#include "emulator/web/serve.h"

#include "emulator/core/shown_text.h"
#include "emulator/web/web_server.h"

#include <pthread.h>

#include <iostream>
#include <thread>

namespace ventarw::web {

std::string metrics_note(const ServeOptions& options, std::uint16_t port) {
  if (!options.metrics) return "";
  ListenAddress at = *options.metrics;
  at.port = port;
  return ", metrics on " + url_of(at) + "metrics";
}

sigset_t block_serve_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return set;
}

void run_until_signalled(const sigset_t& signals, const std::function<void()>& run, const std::function<void()>& stop,
                         const std::function<void()>& hangup) {
  std::mutex mutex;
  bool done = false;
  std::thread waiter([&] {
    for (;;) {
      int signal = 0;
      sigwait(&signals, &signal);
      std::lock_guard lock(mutex);
      if (done) return;
      if (signal != SIGHUP) return stop();
      if (hangup) hangup();
    }
  });
  // Wakes the waiter when `run` ended on its own, by returning or throwing;
  // a stop it makes then finds nothing to stop.
  struct Join {
    std::thread& waiter;
    std::mutex& mutex;
    bool& done;
    const sigset_t& signals;
    ~Join() {
      {
        std::lock_guard lock(mutex);
        done = true;
      }
      // Any signal of the set but SIGHUP wakes the waiter, which then finds `done`.
      int first = SIGTERM;
      for (int s = 1; s < NSIG; ++s)
        if (s != SIGHUP && sigismember(&signals, s) == 1) {
          first = s;
          break;
        }
      pthread_kill(waiter.native_handle(), first);
      waiter.join();
    }
  } join{waiter, mutex, done, signals};
  run();
}

int run_serve(const ServeOptions& options, Store& store, PasswordLookup passwords) {
  sigset_t stop_signals = block_serve_signals();
  // A reader that went away (a closed terminal, a log pipe, the first-line
  // reader of a script) makes a write fail, not the server end.
  signal(SIGPIPE, SIG_IGN);
  WebServer server(options, store, std::move(passwords));
  const std::uint16_t port = server.bind();
  ListenAddress bound = options.listen;
  bound.port = port;
  std::cout << "ventarw: serving " << options.argline << " on " << url_of(bound)
            << (options.open ? " without sign-in" : "") << metrics_note(options, server.bind_metrics())
            << " (Ctrl-C to stop)" << std::endl;
  // A stop before the server runs is kept by it, so one is enough.
  run_until_signalled(
      stop_signals, [&] { server.run(); }, [&] { server.stop(); }, [&] { server.reopen_log(); });
  const std::size_t open = server.session_count();
  std::cout << "ventarw: stopped; " << counted(open, "open session") << (open == 1 ? " ends" : " end") << " now"
            << std::endl;
  return 0;
}

}  // namespace ventarw::web
