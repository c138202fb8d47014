// ventarw: the host stand-in on the command line.
#include "emulator/cli/cli.h"

#include <csignal>

int main(int argc, char** argv) {
  // A write past a file size limit fails instead of ending the host with
  // every open slot: the module sees the failed write as it would a full disk.
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  return ventarw::cli::run_cli(argc, argv);
}
