// The setting SYSOPS read as user ids.
#include "emulator/core/sysops.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace ventarw {

std::set<std::uint32_t> sysop_ids(const Settings& settings) {
  std::set<std::uint32_t> ids;
  std::string_view rest = settings.sysops;
  constexpr std::string_view kSeparators = " ,\t";
  while (!rest.empty()) {
    const std::size_t start = rest.find_first_not_of(kSeparators);
    // Only separators were left, as after the comma in "3, ".
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    // For the last word find_first_of gives npos, which min cuts to the length of the rest.
    const std::string_view word = rest.substr(0, std::min(rest.find_first_of(kSeparators), rest.size()));
    rest.remove_prefix(word.size());
    std::uint32_t id = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), id);
    // The whole word must be a number: "12x" parses as 12 but stops at the x, so it is dropped, as
    // are 0 and numbers too large for 32 bits. The set folds duplicates.
    if (error == std::errc() && end == word.data() + word.size() && id != 0) ids.insert(id);
  }
  return ids;
}

bool is_sysop(const Settings& settings, std::uint32_t user) { return sysop_ids(settings).contains(user); }

}  // namespace ventarw
