// The default-user rule every store shares.
#include "emulator/core/store.h"

namespace ventarw {

std::optional<std::uint32_t> Store::lowest_user_id() const {
  const std::vector<std::uint32_t> ids = user_ids();
  if (ids.empty()) return std::nullopt;
  return ids.front();
}

}  // namespace ventarw
