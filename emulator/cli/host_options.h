// The options that set up the host the same way for every command that runs
// or reads scripts: --drive X=DIR and --module-dir DIR.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ventarw::cli {

// Maps each X=DIR; a bad mapping or a missing folder is an error.
void map_drives(const std::vector<std::string>& mappings);
// The folders, each checked to exist.
std::vector<std::filesystem::path> module_folders(const std::vector<std::string>& dirs);

}  // namespace ventarw::cli
