// Module lookup on Windows: the file system ignores the case of names
// already, so a name is tried as it stands in each folder, the folder of the
// running program last; a name without extension is tried with ".DLL".
#include "emulator/core/module_lookup.h"

#include "platform/winapi.h"

#include <string>
#include <system_error>

namespace ventarw {

std::filesystem::path program_folder() {
  char self[MAX_PATH] = "";
  const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  if (length == 0 || length == sizeof self) return std::filesystem::current_path();
  return std::filesystem::path(std::string(self, length)).parent_path();
}

// A Windows program keeps its modules in its own folder, installed or not.
std::vector<std::filesystem::path> program_module_folders() { return {program_folder()}; }

std::filesystem::path program_module(std::string_view file) { return program_folder() / file; }

std::optional<std::filesystem::path> find_module_file(std::string_view name,
                                                      const std::vector<std::filesystem::path>& folders) {
  const std::size_t cut = name.find_last_of("\\/:");
  const std::string file(cut == std::string_view::npos ? name : name.substr(cut + 1));
  if (file.empty()) return std::nullopt;
  const std::string wanted = file.find('.') == std::string::npos ? file + ".DLL" : file;
  std::vector<std::filesystem::path> all = folders;
  all.push_back(program_folder());
  std::error_code error;
  for (const std::filesystem::path& folder : all)
    if (std::filesystem::is_regular_file(folder / wanted, error)) return folder / wanted;
  return std::nullopt;
}

}  // namespace ventarw
