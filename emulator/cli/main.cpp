// ventarw: the host stand-in on the command line.
#include "emulator/cli/cli.h"

int main(int argc, char** argv) { return ventarw::cli::run_cli(argc, argv); }
