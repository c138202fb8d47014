// A host-level error of the command line: a file that cannot be read, JSON
// that does not fit, a user who is not there. main prints what() as the one
// "ventarw: error: ..." line and exits non-zero.
#pragma once

#include <stdexcept>

namespace ventarw::cli {

class CliError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace ventarw::cli
