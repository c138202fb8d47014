// A plug-in whose module file is one of the fixture modules, found on drive
// M:, for the tests of Plugin's module size and version check.
#pragma once

#include "platform/dos_path.h"
#include "plugin/plugin.h"

#include <filesystem>
#include <string>

inline const char kFixtureModules[] = BRENVIK_FIXTURE_MODULES;

class FixturePlugin : public Plugin {
 public:
  // `module` is the fixture's name without ".dll"; an empty name keeps
  // Plugin's own DLLName.
  explicit FixturePlugin(const std::string& module) : Plugin(nullptr) {
    dos_map_drive('M', kFixtureModules);
    if (!module.empty()) name_ = "M:\\" + module + ".DLL";
  }
  std::uint16_t Type() override { return 1; }
  char* DLLName() override { return name_.empty() ? Plugin::DLLName() : name_.data(); }

 private:
  std::string name_;
};

inline std::filesystem::path fixture_file(const std::string& module) {
  return std::filesystem::path(kFixtureModules) / (module + ".dll");
}
