// Starting and stopping the server under load. Its standard output is read
// only up to the first line; after that nothing is read from it, so the
// server must write little more there (it writes one line when it stops).
#include "bench/load/serve_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <thread>

// Spawns the server with a pipe as its standard output and blocks until its first line gives the
// port. Restarting wraps that start in retries, and stopping signals the child and reaps it. The
// pid in ServeProcess is what links a start to its stop.
extern char** environ;

namespace ventarw::web::load {

ServeProcess start_serve(const std::filesystem::path& ventarw, const std::vector<std::string>& args,
                         const std::filesystem::path& log, int port, const std::vector<std::string>& wrapper) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("no pipe");
  std::vector<std::string> line_args = wrapper;
  for (const std::string& a :
       {ventarw.string(), std::string("serve"), std::string("--listen"), "127.0.0.1:" + std::to_string(port)})
    line_args.push_back(a);
  line_args.insert(line_args.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of line_args, which must stay unchanged until the spawn.
  for (std::string& a : line_args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ServeProcess server;
  // With a wrapper, argv[0] and the pid are the wrapper's, so signals reach the server only if the
  // wrapper execs it in place, as prlimit does.
  const int spawned = posix_spawnp(&server.pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Must come before the read loop: with this write end still open, a child that dies without a
  // newline would never give end of file.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    throw std::runtime_error("cannot start " + ventarw.string());
  }
  std::string line;
  char c = 0;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  std::smatch m;
  if (!std::regex_search(line, m, std::regex("127\\.0\\.0\\.1:(\\d+)/"))) {
    std::ifstream in(log, std::ios::binary);
    throw std::runtime_error("ventarw serve did not start: " + line +
                             std::string(std::istreambuf_iterator<char>(in), {}));
  }
  server.port = std::stoi(m[1].str());
  return server;
}

ServeProcess start_serve_again(const std::filesystem::path& ventarw, const std::vector<std::string>& args,
                               const std::filesystem::path& log, int port) {
  constexpr int kTries = 100;  // 50 ms apart
  for (int i = 1;; ++i) {
    try {
      return start_serve(ventarw, args, log, port);
    } catch (const std::exception&) {
      // The hundredth failure reaches the caller, after 99 pauses or about 5 s plus the attempts
      // themselves.
      if (i == kTries) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

int stop_serve(const ServeProcess& server, int signal) {
  kill(server.pid, signal);
  int status = 0;
  waitpid(server.pid, &status, 0);
  // An exit with 0 gives 0; death by SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace ventarw::web::load
