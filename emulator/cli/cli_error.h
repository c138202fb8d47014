// The errors of the command line. A CliError is host-level: a file that
// cannot be read, JSON that does not fit, a user who is not there (exit 1).
// A UsageError is a wrong command line: options that do not go together or
// a value of the wrong form (exit 2, as a parse error). run_cli prints
// what() of either as the one "ventarw: error: ..." line.
#pragma once

#include <exception>
#include <stdexcept>

namespace ventarw::cli {

// Exit codes besides 0, of both hosts' command lines.
inline constexpr int kExitHostError = 1;  // the command could not do its work
inline constexpr int kExitUsage = 2;      // the command line itself is wrong

// Prints the error's one "ventarw: error: ..." line on standard error, its
// text escaped (errors quote scripts, answers and records: nothing of them
// may drive the terminal), and gives kExitHostError.
int report_host_error(const std::exception& error);

class CliError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace ventarw::cli
