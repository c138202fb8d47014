// The modules a host has loaded, each loaded once and kept until the set
// goes: slots may still hold objects of a module, so none is unloaded early.
// Names from VNSLOTPLUGIN resolve to modules added by name (linked-in code)
// and then to module files found in the module folders.
#pragma once

#include "emulator/core/module.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ventarw {

class ModuleSet {
 public:
  explicit ModuleSet(std::vector<std::filesystem::path> folders = {}) : folders_(std::move(folders)) {}

  // The module file at path, loaded on first use.
  const Module& load(const std::string& path);
  // Linked-in code under its path as the name VNSLOTPLUGIN uses (any case).
  const Module& add(Module module);
  // The module a VNSLOTPLUGIN call names; ModuleError when none is found.
  const Module& resolve(std::string_view name);

 private:
  std::vector<std::filesystem::path> folders_;
  std::vector<std::unique_ptr<Module>> modules_;
  std::vector<std::unique_ptr<Module>> added_;
};

}  // namespace ventarw
