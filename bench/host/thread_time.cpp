// The stat line is "TID (COMM) STATE ..." with utime and stime the 14th and
// 15th fields; the name in brackets may hold spaces, so fields are counted
// from its closing bracket.
#include "thread_time.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

std::optional<double> thread_cpu_seconds(pid_t pid, const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (const fs::directory_entry& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string own;
    if (!std::getline(comm, own) || own != name) continue;
    std::ifstream stat_file(task.path() / "stat");
    std::string line;
    if (!std::getline(stat_file, line)) continue;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 1));
    std::string skip;
    for (int field = 3; field < 14; ++field) fields >> skip;  // state ... cmajflt
    double utime = 0, stime = 0;
    if (!(fields >> utime >> stime)) continue;
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  return std::nullopt;
}
