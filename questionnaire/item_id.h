// Item n of a dialog script is the dialog control 1000 + n: the dialog
// builder gives it that identifier and the answer writer reads it back by
// it; the host's tools that name items by number follow the same rule.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t kItemIdBase = 1000;  // answ_num

constexpr std::uint16_t item_id(std::int32_t item) { return static_cast<std::uint16_t>(kItemIdBase + item); }
