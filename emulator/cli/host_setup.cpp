// --now read as a local time, and the folders of chained modules checked.
#include "emulator/cli/host_setup.h"

#include "emulator/cli/cli_error.h"

namespace ventarw::cli {

DateTime parse_now(const std::string& text) {
  const std::optional<DateTime> now = parse_iso_date_time(text);
  if (!now) throw CliError("--now: \"" + text + "\" is not a local time YYYY-MM-DDTHH:MM:SS");
  return *now;
}

std::vector<std::filesystem::path> module_folders(const std::vector<std::string>& dirs) {
  std::vector<std::filesystem::path> folders;
  for (const std::string& dir : dirs) {
    if (!std::filesystem::is_directory(dir)) throw CliError("--module-dir: " + dir + " is not a folder");
    folders.emplace_back(dir);
  }
  return folders;
}

}  // namespace ventarw::cli
