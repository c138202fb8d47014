// The unit tests' drive map on Windows. The tests give their scratch folders
// drive letters (C: among them) with dos_map_drive, which on Windows leaves
// names to the system; a test cannot move the system's C:. So the Windows
// unit test programs link this double of the DOS path layer instead: a drive
// a test mapped stands for its folder, every other name goes to the system
// as it stands, and the files are the system's, opened by the file layer
// (dos_file.cpp) through the native path this double gives. The
// system's own services (OpenFile, the version library) see only real drives:
// the Wine prefix has the fixture modules' M: as one (wine_prefix).
#include "platform/dos_path.h"

#include <cctype>
#include <map>
#include <string>

namespace {

std::map<char, std::string>& drives() {
  static std::map<char, std::string> map;
  return map;
}

char drive_key(char letter) { return static_cast<char>(std::toupper(static_cast<unsigned char>(letter))); }

}  // namespace

void dos_map_drive(char letter, const std::string& folder) { drives()[drive_key(letter)] = folder; }
void dos_clear_drives() { drives().clear(); }
DosDriveState dos_save_drives() {
  DosDriveState state;
  for (const auto& [letter, folder] : drives()) state.variables.emplace_back(std::string(1, letter), folder);
  return state;
}
void dos_restore_drives(const DosDriveState& state) {
  drives().clear();
  for (const auto& [letter, folder] : state.variables) drives()[letter[0]] = folder;
}
// The system's current drive and folders stay as they are, as on Windows.
void dos_set_current_drive(char /*letter*/) {}
void dos_set_current_directory(char /*letter*/, const std::string& /*dos_folder*/) {}

std::string dos_native_path(const char* dos_name) {
  if (dos_name == nullptr) return "";
  const std::string name = dos_name;
  if (name.size() < 2 || name[1] != ':') return name;
  const auto found = drives().find(drive_key(name[0]));
  if (found == drives().end()) return name;
  std::string rest = name.substr(2);
  if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) rest = "\\" + rest;
  return found->second + rest;
}
