// Loaded and added modules, and the resolution of module names.
#include "emulator/core/module_set.h"

#include "emulator/core/module_loader.h"
#include "emulator/core/module_lookup.h"
#include "platform/winapi.h"

namespace ventarw {

// Turns names and paths into modules and keeps each for as long as the set lives. A name is tried
// against the added modules first, then looked up as a file whose path goes to load, which reuses
// a module it already holds. Modules sit behind unique_ptr, so references handed out stay valid
// while the vectors grow.
const Module& ModuleSet::load(const std::string& path) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  const std::string key = error ? path : canonical.string();
  for (const auto& module : modules_)
    if (module->path == key) return *module;
  // The load comes before the insertion, so a module that throws leaves no entry and can be tried
  // again.
  modules_.push_back(std::make_unique<Module>(load_module(key)));
  return *modules_.back();
}

const Module& ModuleSet::add(Module module) {
  added_.push_back(std::make_unique<Module>(std::move(module)));
  return *added_.back();
}

const Module& ModuleSet::resolve(std::string_view name) {
  const std::string wanted(name);
  for (const auto& module : added_)
    if (lstrcmpiA(module->path.c_str(), wanted.c_str()) == 0) return *module;
  if (auto path = find_module_file(name, folders_)) return load(path->string());
  std::string where;
  for (const auto& folder : folders_) where += folder.string() + ", ";
  std::string program;
  for (const auto& folder : program_module_folders()) program += (program.empty() ? "" : ", ") + folder.string();
  throw ModuleError("module " + wanted + " not found " + (where.empty() ? "" : "in " + where + "or ") +
                    "beside the program (" + program + ")");
}

}  // namespace ventarw
