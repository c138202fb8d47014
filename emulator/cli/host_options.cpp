// The options that set up the host the same way for every command that runs
// or reads scripts: DOS drives and the folders of chained modules.
#include "emulator/cli/host_options.h"

#include "emulator/cli/cli_error.h"
#include "emulator/core/store.h"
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

std::uint32_t caller(const Options& o, const Store& store) {
  if (o.user) {
    if (!store.find_user(*o.user)) throw CliError("no user " + std::to_string(*o.user) + " in " + o.db);
    return *o.user;
  }
  if (std::optional<std::uint32_t> lowest = store.lowest_user_id()) return *lowest;
  throw CliError(o.db + " holds no users: import some with `ventarw users import FILE`");
}

void map_drives(const std::vector<std::string>& mappings) {
  // Only the drives given here exist: a VENTARW_DRIVE_E (or a current
  // directory) inherited from the parent's environment maps nothing.
  dos_clear_drives();
  for (const std::string& mapping : mappings) map_drive(mapping);
}

}  // namespace ventarw::cli
