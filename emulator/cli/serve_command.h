// `ventarw serve`: the options of the subcommand and the command itself. The
// serving is emulator/web's; this part reads the command line into it.
#pragma once

#include "emulator/cli/options.h"

namespace CLI {
class App;
}

namespace ventarw::cli {

void define_serve(CLI::App& app, Options& options);
int serve_questionnaire(const Options& options);

}  // namespace ventarw::cli
