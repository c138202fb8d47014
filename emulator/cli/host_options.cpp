// The options that set up the host the same way for every command that runs
// or reads scripts: DOS drives and the folders of chained modules.
#include "emulator/cli/host_options.h"

#include "emulator/cli/cli_error.h"
#include "platform/dos_path.h"

#include <cctype>

namespace ventarw::cli {

namespace {

void map_drive(const std::string& mapping) {
  const bool letter = mapping.size() > 2 && std::isalpha(static_cast<unsigned char>(mapping[0])) && mapping[1] == '=';
  if (!letter) throw CliError("--drive: \"" + mapping + "\" is not X=DIR with a drive letter X");
  const std::filesystem::path folder = mapping.substr(2);
  if (!std::filesystem::is_directory(folder))
    throw CliError("--drive: " + folder.string() + " is not a folder");
  // Absolute, since the map outlives any change of the current folder.
  dos_map_drive(mapping[0], std::filesystem::absolute(folder).lexically_normal().string());
}

}  // namespace

std::vector<std::filesystem::path> module_folders(const std::vector<std::string>& dirs) {
  std::vector<std::filesystem::path> folders;
  for (const std::string& dir : dirs) {
    if (!std::filesystem::is_directory(dir)) throw CliError("--module-dir: " + dir + " is not a folder");
    folders.emplace_back(dir);
  }
  return folders;
}

void map_drives(const std::vector<std::string>& mappings) {
  for (const std::string& mapping : mappings) map_drive(mapping);
}

}  // namespace ventarw::cli
