// How `ventarw check` takes its scripts: two DOS names, the argument line
// `run` takes, or one script alone.
#pragma once

#include <string>
#include <vector>

#include "emulator/cli/options.h"

namespace ventarw::cli {

// Sets dialog_script and result_script, or argline, or dialog_script alone
// (for one script of either kind); a wrong form throws the parser's error,
// which names the other form.
void take_check_scripts(const std::vector<std::string>& given, Options& o);

}  // namespace ventarw::cli
