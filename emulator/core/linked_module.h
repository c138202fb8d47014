// The entry table of a module whose code is linked into this program, as the
// unit tests link the module: the same table a loaded file gives, so the
// same runner drives both. Include it only where the module's code is linked.
#pragma once

#include "emulator/core/module.h"

#include <string>

namespace ventarw {

inline Module linked_module(std::string name = "linked module") {
  Module module;
  module.path = std::move(name);
#define VENTARW_LINKED_ENTRY(ordinal, entry, result, ...) module.entries.entry = &::entry;
  BRENVIK_ENTRY_POINTS(VENTARW_LINKED_ENTRY)
#undef VENTARW_LINKED_ENTRY
  return module;
}

}  // namespace ventarw
