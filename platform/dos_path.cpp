// DOS file names to native paths: the drive map, the folder walk that clamps
// ".." at the drive's root, and the lookup that finds an existing file or
// folder whatever the case of its name on a case-sensitive file system.
#include "platform/dos_path.h"

#if defined(_WIN32)

// Windows reads DOS names itself and keeps its own drives.
void dos_map_drive(char /*letter*/, const std::string& /*folder*/) {}
std::string dos_native_path(const char* dos_name) { return dos_name != nullptr ? dos_name : ""; }

#else

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kDrivePrefix = "VENTARW_DRIVE_";

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_drive_letter(char c) {
  const char u = upper_ascii(c);
  return u >= 'A' && u <= 'Z';
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper_ascii(a[i]) != upper_ascii(b[i])) return false;
  return true;
}

std::string drive_variable(char letter) {
  std::string name(kDrivePrefix);
  name += upper_ascii(letter);
  return name;
}

// The folder a drive stands for; "" for a drive that is not mapped. C: is the
// current folder unless it has been mapped.
std::string drive_root(char letter) {
  const std::string variable = drive_variable(letter);
  if (const char* folder = std::getenv(variable.c_str()); folder != nullptr && folder[0] != '\0') return folder;
  return upper_ascii(letter) == 'C' ? "." : "";
}

bool exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::string join(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// The entry of `folder` named `name` in some case: the exact name if it is
// there, otherwise the first case-insensitive match in name order, so that the
// choice does not depend on the order the file system lists entries in.
// Empty when there is none.
std::string find_entry(const std::string& folder, std::string_view name) {
  if (exists(join(folder, name))) return std::string(name);
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return {};
  std::vector<std::string> matches;
  while (const dirent* entry = readdir(dir)) {
    if (same_ignoring_case(entry->d_name, name)) matches.emplace_back(entry->d_name);
  }
  closedir(dir);
  if (matches.empty()) return {};
  return *std::min_element(matches.begin(), matches.end());
}

// The folder names of a DOS path after "." and ".." are applied; ".." at the
// root stays at the root.
std::vector<std::string_view> components(std::string_view rest) {
  std::vector<std::string_view> names;
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !is_separator(rest[end])) ++end;
    const std::string_view name = rest.substr(start, end - start);
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    start = end + 1;
  }
  return names;
}

}  // namespace

void dos_map_drive(char letter, const std::string& folder) {
  if (!is_drive_letter(letter)) return;
  const std::string variable = drive_variable(letter);
  if (folder.empty())
    unsetenv(variable.c_str());
  else
    setenv(variable.c_str(), folder.c_str(), 1);
}

std::string dos_native_path(const char* dos_name) {
  if (dos_name == nullptr) return {};
  std::string_view rest(dos_name);
  // A relative name without a drive starts in the current folder, which is
  // then the top it may not climb above; everything else starts at a drive.
  std::string path = ".";
  const bool has_drive = rest.size() >= 2 && rest[1] == ':' && is_drive_letter(rest[0]);
  if (has_drive) {
    path = drive_root(rest[0]);
    rest.remove_prefix(2);
  } else if (!rest.empty() && is_separator(rest[0])) {
    path = drive_root('C');
  }
  if (path.empty()) return {};

  bool found = true;  // while every folder so far exists, look names up
  for (const std::string_view name : components(rest)) {
    std::string entry = found ? find_entry(path, name) : std::string();
    if (entry.empty()) {
      found = false;
      entry = std::string(name);
    }
    path = join(path, entry);
  }
  return path;
}

#endif
