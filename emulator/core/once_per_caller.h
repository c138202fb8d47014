// Questionnaires a caller answers once: the setting ONCEPERCALLER names
// their dialog scripts (DOS names, any case, separated by ";"), and a slot
// that would start one for a caller who has an answer set of it kept is
// refused before its module is called, so that what an OK gives (credits
// in the record, say) cannot be had twice.
#pragma once

#include "emulator/core/settings.h"
#include "emulator/core/store.h"

#include <cstdint>
#include <string_view>

namespace ventarw {

// Whether the setting names the argument line's dialog script (as UTF-8,
// the argument line in the board's code page).
bool once_per_caller(const Settings& settings, std::string_view argline);
// Whether the caller may not start the argument line again: it is once per
// caller, and the store keeps a set of its dialog script for them.
bool answered_before(const Store& store, std::uint32_t user, std::string_view argline);

}  // namespace ventarw
