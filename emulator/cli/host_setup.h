// Setting up a host from its command line, as both hosts' programs do: the
// clock's --now and the folders of chained modules.
#pragma once

#include "emulator/core/host_date.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ventarw::cli {

// --now as a local time.
DateTime parse_now(const std::string& text);

// The folders, each checked to exist.
std::vector<std::filesystem::path> module_folders(const std::vector<std::string>& dirs);

}  // namespace ventarw::cli
