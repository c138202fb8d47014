// The errors of the command line. A CliError is host-level: a file that
// cannot be read, JSON that does not fit, a user who is not there (exit 1).
// A UsageError is a wrong command line: options that do not go together or
// a value of the wrong form (exit 2, as a parse error). run_cli prints
// what() of either as the one "ventarw: error: ..." line.
#pragma once

#include <stdexcept>

namespace ventarw::cli {

class CliError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace ventarw::cli
