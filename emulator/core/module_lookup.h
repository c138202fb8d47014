// Finding the module file a VNSLOTPLUGIN call names: in the configured module
// folders, then beside the running program, whatever the case of the name;
// a ".DLL" name (or one without extension) finds the module of this platform
// with the same base name, so NEXT.DLL finds next.so.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace ventarw {

// The folder of the running program.
std::filesystem::path program_folder();

// Only the last component of a DOS or native path is looked up: modules live
// in module folders, not where a script's path would put them.
std::optional<std::filesystem::path> find_module_file(std::string_view name,
                                                      const std::vector<std::filesystem::path>& folders);

}  // namespace ventarw
