// Who the board's sysops are: the setting SYSOPS names their user ids,
// separated by blanks or commas. A sysop signs in as any caller does; the
// setting only says which callers see the sysop's pages.
#pragma once

#include "emulator/core/settings.h"

#include <cstdint>
#include <set>

namespace ventarw {

// The ids SYSOPS names; a word that is no user id (a typo) names nobody.
std::set<std::uint32_t> sysop_ids(const Settings& settings);
bool is_sysop(const Settings& settings, std::uint32_t user);

}  // namespace ventarw
