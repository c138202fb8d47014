// How `ventarw check` takes its scripts: two DOS names, or the argument line
// `run` takes.
#pragma once

#include <string>
#include <vector>

#include "emulator/cli/options.h"

namespace ventarw::cli {

// Sets dialog_script and result_script, or argline; a wrong form throws the
// parser's error, which names the other form.
void take_check_scripts(const std::vector<std::string>& given, Options& o);

}  // namespace ventarw::cli
