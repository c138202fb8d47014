// Finding the module file a VNSLOTPLUGIN call names: in the configured module
// folders, then among the program's own modules, whatever the case of the name;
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

// The folders that hold the modules which come with the program: its own
// folder (a build tree) and, installed under a prefix, PREFIX/lib/ventarw
// beside PREFIX/bin.
std::vector<std::filesystem::path> program_module_folders();

// A module that comes with the program (brenvik.so): the first of
// program_module_folders() that holds it, else the program's own folder, so
// that the error of a missing module names where it was looked for.
std::filesystem::path program_module(std::string_view file);

// The module file of this platform that a run starts unless told otherwise:
// brenvik.so, or BRENVIK.DLL on Windows, found as program_module finds it.
inline constexpr std::string_view kDefaultModuleFile =
#if defined(_WIN32)
    "BRENVIK.DLL";
#else
    "brenvik.so";
#endif
inline std::filesystem::path default_module() { return program_module(kDefaultModuleFile); }

// Only the last component of a DOS or native path is looked up: modules live
// in module folders, not where a script's path would put them.
std::optional<std::filesystem::path> find_module_file(std::string_view name,
                                                      const std::vector<std::filesystem::path>& folders);

}  // namespace ventarw
