// The options of a slot's run that both hosts' command lines take (ventarw's
// run, preview and serve, and VENTARW.EXE's run), defined once so that they
// read and are checked the same in every --help.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace ventarw::cli {

struct RunFlags {
  std::string plugin;                 // empty: the module installed beside the program
  std::optional<std::uint32_t> user;  // empty: the lowest user id
  std::string answers;                // empty: every dialog closes with OK as built
  std::string trace;                  // empty: no trace; "-": standard error
  std::string now;                    // empty: the real clock
  std::vector<std::string> module_dirs;
  std::string argline;
};

void add_module_dir_option(CLI::App& app, RunFlags& o);
void add_plugin_option(CLI::App& app, RunFlags& o, const char* what);
void add_now_option(CLI::App& app, RunFlags& o);
void add_user_option(CLI::App& app, RunFlags& o, const char* what);
// Everything a run takes: the module, the caller, the answers, the trace,
// the clock, the folders of chained modules and the argument line.
void add_run_options(CLI::App& app, RunFlags& o);

// The option takes a whole number from min to max, written in decimal
// digits alone; `what` names it in the error ("a user id").
void check_whole_number(CLI::Option& option, std::uint64_t min, std::uint64_t max, const char* what);

}  // namespace ventarw::cli
