// The values of every subcommand's options, filled by the argument parser
// and read by the command that runs.
#pragma once

#include "emulator/cli/run_flags.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace ventarw::cli {

inline constexpr const char* kDefaultDatabase = "ventarw.db";

// A run's own options come from RunFlags (run_flags.h).
struct Options : RunFlags {
  std::string db = kDefaultDatabase;

  // run
  std::vector<std::string> drives;  // X=DIR

  // check
  std::string dialog_script;
  std::string result_script;
  std::string script_kind;  // --as: "dialog" or "result" for one script alone; "" to tell by the file
  bool json = false;

  // preview (with check's dialog_script, run's plugin, user, now and drives)
  std::string png;

  // serve (with run's plugin, user, now, drives, module_dirs, argline)
  std::string listen = "127.0.0.1:8080";
  bool open = false;
  unsigned idle_minutes = 30;
  unsigned idle_seconds = 0;  // for tests: the idle time in seconds, in place of --idle
  std::size_t max_sessions = 1000;
  std::vector<std::string> trusted_proxies;
  std::string ssh;     // ADDR:PORT of the SSH line; empty: none
  std::string telnet;  // ADDR:PORT of the telnet line; empty: none
  bool telnet_insecure = false;
  std::string ssh_host_key;  // --ssh-host-key FILE; empty: beside an SQLite database
  bool no_web = false;
  bool force = false;             // serve (or door) scripts with errors all the same
  std::string metrics;            // --metrics ADDR:PORT; empty: none
  bool metrics_public = false;    // let --metrics listen beyond loopback
  std::string log_file;           // --log FILE; empty: standard error
  std::string log_format;         // --log-format; empty: journal or plain, as standard error is
  unsigned sign_in_seconds = 60;  // a terminal caller's time to sign in

  // door (with run's plugin, user, trace, now, drives, module_dirs, argline)
  std::string dropfile;           // empty: the current folder's
  std::string charset = "cp437";  // or "utf-8"
  std::optional<int> socket;      // --socket FD
  bool no_telnet = false;
  std::string connect;  // ADDR:PORT the door connects back to; empty: none
  std::string moduser;  // MODUSER.DAT to write the credits into; empty: none

  // users, settings
  std::string file;
  std::uint32_t id = 0;

  // answers: the filters, the application shown, the export's form, the user deleted
  std::string answers_questionnaire;
  std::optional<std::uint32_t> answers_user;
  std::string since;
  std::string until;
  std::int64_t application = 0;
  std::string format;
  bool bom = false;
  std::string output;  // empty: standard output
  bool yes = false;

  // db copy: the two databases, each a file or a server address
  std::string copy_from;
  std::string copy_to;

  // help: the topic's words, and the whole command line whose help it shows
  std::vector<std::string> help_topic;
  const CLI::App* program = nullptr;
};

}  // namespace ventarw::cli
