// `ventarw serve` started as a child process on a free loopback port, for the
// load client and the host benchmark: the port is read from the line the
// server prints when it is ready, and SIGTERM stops it as Ctrl-C would.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ventarw::web::load {

struct ServeProcess {
  pid_t pid = -1;
  int port = 0;
};

// Runs `ventarw serve --listen 127.0.0.1:0 ARGS...` with standard error in
// `log`; throws when it does not start.
ServeProcess start_serve(const std::filesystem::path& ventarw, const std::vector<std::string>& args,
                         const std::filesystem::path& log);

// Stops the server and gives its exit code (128 + signal when killed).
int stop_serve(const ServeProcess& server);

}  // namespace ventarw::web::load
