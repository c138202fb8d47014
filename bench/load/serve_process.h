// `ventarw serve` started as a child process on a free loopback port, for the
// load client and the host benchmark: the port is read from the line the
// server prints when it is ready, and SIGTERM stops it as Ctrl-C would.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ventarw::web::load {

struct ServeProcess {
  pid_t pid = -1;
  int port = 0;
};

// Runs `ventarw serve --listen 127.0.0.1:PORT ARGS...` (port 0: any free
// one) with standard error in `log`, under `wrapper` if given (a program
// and its arguments, found in PATH: `prlimit --nofile=256:256`); throws
// when it does not start.
ServeProcess start_serve(const std::filesystem::path& ventarw, const std::vector<std::string>& args,
                         const std::filesystem::path& log, int port = 0, const std::vector<std::string>& wrapper = {});

// Starts the server again on `port` after it stopped, trying for a while
// (a port just freed may not take a bind at once); throws when it does not.
ServeProcess start_serve_again(const std::filesystem::path& ventarw, const std::vector<std::string>& args,
                               const std::filesystem::path& log, int port);

// Stops the server with `signal` (SIGTERM as Ctrl-C would, SIGKILL as a
// crash would) and gives its exit code (128 + signal when killed by it).
int stop_serve(const ServeProcess& server, int signal = SIGTERM);

}  // namespace ventarw::web::load
