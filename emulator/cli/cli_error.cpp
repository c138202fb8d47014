// The error line both hosts' command lines print for an error of the host.
#include "emulator/cli/cli_error.h"

#include "emulator/core/shown_text.h"

#include <iostream>

namespace ventarw::cli {

int report_host_error(const std::exception& error) {
  std::cerr << "ventarw: error: " << escaped(error.what()) << '\n';
  return kExitHostError;
}

}  // namespace ventarw::cli
