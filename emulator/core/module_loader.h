// Loading a module file: every entry point of the module's list must be
// exported by name, or the load fails with the file and the export named.
#pragma once

#include "emulator/core/module.h"

#include <string>

namespace ventarw {

Module load_module(const std::string& path);

}  // namespace ventarw
