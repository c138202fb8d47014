// Module files through the dynamic loader. Host functions the module imports
// resolve from this process, so it is loaded with every symbol bound at once:
// a missing host function fails here, not in the middle of a run.
#include "emulator/core/module_loader.h"

#include <dlfcn.h>

#include <filesystem>

namespace ventarw {

void* Module::symbol(const char* name) const { return library ? dlsym(library.get(), name) : nullptr; }

Module load_module(const std::string& path) {
  if (!std::filesystem::is_regular_file(path)) throw ModuleError("module " + path + ": no such file");
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    throw ModuleError("module " + path + " cannot be loaded: " + (why ? why : "unknown error"));
  }
  Module module;
  module.path = path;
  module.library = std::shared_ptr<void>(handle, [](void* h) { dlclose(h); });
#define VENTARW_FIND_ENTRY(ordinal, name, result, ...)                                     \
  module.entries.name = reinterpret_cast<brenvik::entry::name##_fn>(dlsym(handle, #name)); \
  if (module.entries.name == nullptr) throw ModuleError("module " + path + " lacks the export " #name);
  BRENVIK_ENTRY_POINTS(VENTARW_FIND_ENTRY)
#undef VENTARW_FIND_ENTRY
  return module;
}

}  // namespace ventarw
