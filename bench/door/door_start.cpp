// bench_door_start: the time from a door's start to its first screen drawn,
// beside a plain C program that draws one screen, the two started by turns
// in one run so that both meet the same machine. A host starts a door for
// every caller, so this is what each caller waits before the dialog.
//
//   bench_door_start --ventarw PATH --floor PATH --examples DIR [--runs N] > door_start.tsv
//
// Each run: standard input and output are pipes, the clock starts before
// posix_spawn and stops when the screen's last sequence (the cursor shown)
// has been read; the door then sees the end of its input, closes its dialog
// with Cancel and exits. Lines out, a name and a figure each: door_ms and
// door_p90_ms (median, 90th percentile), floor_ms, floor_p90_ms, runs.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kScreenEnd = "\x1b[?25h";

void run_quietly(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a : args) line += "'" + a + "' ";
  if (std::system((line + ">/dev/null").c_str()) != 0) throw std::runtime_error("failed: " + line);
}

// Milliseconds from the spawn to the end of the first screen.
double first_screen_ms(const std::vector<std::string>& args) {
  int in[2], out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start " + args[0]);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  std::string seen;
  char chunk[65536];
  while (seen.find(kScreenEnd) == std::string::npos) {
    const ssize_t got = ::read(out[0], chunk, sizeof chunk);
    if (got <= 0) throw std::runtime_error(args[0] + " ended before its screen was drawn");
    seen.append(chunk, static_cast<std::size_t>(got));
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  ::close(in[1]);
  while (::read(out[0], chunk, sizeof chunk) > 0) {
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
  return ms;
}

double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> o = {{"--ventarw", ""}, {"--floor", ""}, {"--examples", ""}, {"--runs", "200"}};
  for (int i = 1; i + 1 < argc; i += 2) {
    if (o.find(argv[i]) == o.end()) {
      std::cerr << "bench_door_start: unknown option " << argv[i] << "\n";
      return 2;
    }
    o[argv[i]] = argv[i + 1];
  }
  try {
    const fs::path root = fs::temp_directory_path() / ("bench-door-" + std::to_string(::getpid()));
    fs::create_directories(root);
    fs::copy(fs::path(o["--examples"]) / "registration", root / "c", fs::copy_options::recursive);
    const std::string db = (root / "ventarw.db").string();
    run_quietly({o["--ventarw"], "users", "import", "--db", db, (root / "c" / "users.json").string()});
    run_quietly({o["--ventarw"], "settings", "import", "--db", db, (root / "c" / "settings.json").string()});
    const std::string drop = (root / "door32.sys").string();
    std::ofstream(drop, std::ios::binary) << "0\r\n-1\r\n38400\r\nBench host\r\n57\r\nAnn Lee\r\nannlee\r\n20\r\n"
                                             "45\r\n1\r\n1\r\n";
    const std::vector<std::string> door = {o["--ventarw"],
                                           "door",
                                           "--dropfile",
                                           drop,
                                           "--db",
                                           db,
                                           "--drive",
                                           "C=" + (root / "c").string(),
                                           "C:\\REGISTER.DLG,C:\\REGISTER.RES"};
    const std::vector<std::string> floor = {o["--floor"]};
    const int runs = std::stoi(o["--runs"]);
    std::vector<double> door_ms, floor_ms;
    first_screen_ms(door);  // the files in the page cache, as on a running board
    for (int i = 0; i < runs; ++i) {
      door_ms.push_back(first_screen_ms(door));
      floor_ms.push_back(first_screen_ms(floor));
    }
    fs::remove_all(root);
    std::printf("door_ms %.3f\ndoor_p90_ms %.3f\nfloor_ms %.3f\nfloor_p90_ms %.3f\nruns %d\n", quantile(door_ms, 0.5),
                quantile(door_ms, 0.9), quantile(floor_ms, 0.5), quantile(floor_ms, 0.9), runs);
  } catch (const std::exception& e) {
    std::cerr << "bench_door_start: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
