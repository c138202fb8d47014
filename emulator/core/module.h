// A plug-in module as the host drives it: its entry points, by the names of
// the module's entry point list, and where it came from.
#pragma once

#include "plugin/entry_points.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace ventarw {

// A module that cannot be found, loaded, or lacks an entry point.
class ModuleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct EntryTable {
#define VENTARW_ENTRY_FIELD(ordinal, name, result, ...) brenvik::entry::name##_fn name = nullptr;
  BRENVIK_ENTRY_POINTS(VENTARW_ENTRY_FIELD)
#undef VENTARW_ENTRY_FIELD
};

struct Module {
  std::string path;  // the file, or a name for linked-in code
  EntryTable entries;
  std::shared_ptr<void> library;  // keeps a loaded file mapped; null for linked code

  // Another exported symbol of a loaded file (null for linked code or none).
  void* symbol(const char* name) const;
};

}  // namespace ventarw
