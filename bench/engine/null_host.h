// The null host: every host function of the list, doing as little as a host
// can, so that a benchmark of the module measures the module. The few answers
// that the result script's commands turn into bytes are fixed here.
#pragma once

#include "host/ventarw.h"

#include <cstdint>
#include <string>

namespace null_host {

// What the host's getters answer.
inline constexpr const char kControlText[] = "Kirkegata 12, 0153 Oslo";  // edit and combo boxes
inline constexpr const char kRecordText[] = "Ann";                       // every other text getter
inline constexpr std::uint16_t kSelectedItem = 421;                      // the list box's choice
inline constexpr std::uint16_t kSelectedItems[] = {2, 500, 997};         // the multiple choice
inline constexpr std::uint32_t kUserId = 57;

// The one slot there is.
LPSLOT slot();
// The argument line VNARGS hands out.
void set_args(const std::string& argline);
// Host calls served since the start.
std::uint64_t calls();

}  // namespace null_host
