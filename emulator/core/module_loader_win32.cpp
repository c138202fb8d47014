// Module files on Windows, through LoadLibrary. Every entry point must be
// exported by name and under its ordinal of the entry point list, and both
// must lead to the same function; the module's host imports bind to this
// program, which Windows checks while loading.
#include "emulator/core/module_loader.h"

#include "platform/winapi.h"

#include <filesystem>

namespace ventarw {

namespace {

// The system's words for the last error, without the line break it ends with.
std::string last_error_text() {
  const DWORD code = GetLastError();
  char text[512] = "";
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                      text, sizeof text, nullptr);
  std::string why(text, length);
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == ' ')) why.pop_back();
  return (why.empty() ? std::string("error") : why) + " (" + std::to_string(code) + ")";
}

void* entry_of(HMODULE library, const std::string& path, const char* name, unsigned ordinal) {
  FARPROC by_name = GetProcAddress(library, name);
  if (by_name == nullptr) throw ModuleError("module " + path + " lacks the export " + name);
  FARPROC by_ordinal = GetProcAddress(library, MAKEINTRESOURCEA(ordinal));
  if (by_ordinal != by_name)
    throw ModuleError("module " + path + " does not export " + name + " as ordinal " + std::to_string(ordinal));
  return reinterpret_cast<void*>(by_name);
}

}  // namespace

void* Module::symbol(const char* name) const {
  return library ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library.get()), name)) : nullptr;
}

Module load_module(const std::string& path) {
  if (!std::filesystem::is_regular_file(path)) throw ModuleError("module " + path + ": no such file");
  // No "cannot find a DLL" box from the system: the error is ours to report.
  const UINT previous_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE handle = LoadLibraryA(path.c_str());
  const std::string why = handle == nullptr ? last_error_text() : std::string();
  SetErrorMode(previous_mode);
  if (handle == nullptr) throw ModuleError("module " + path + " cannot be loaded: " + why);
  Module module;
  module.path = path;
  module.library = std::shared_ptr<void>(handle, [](void* h) { FreeLibrary(static_cast<HMODULE>(h)); });
#define VENTARW_FIND_ENTRY(ordinal, name, result, ...) \
  module.entries.name = reinterpret_cast<brenvik::entry::name##_fn>(entry_of(handle, path, #name, ordinal));
  BRENVIK_ENTRY_POINTS(VENTARW_FIND_ENTRY)
#undef VENTARW_FIND_ENTRY
  return module;
}

}  // namespace ventarw
