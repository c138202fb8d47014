// Text copies into caller buffers, terminating zero counted in the capacity.
#include "emulator/core/text_copy.h"

#include <cstring>

namespace ventarw {

char* copy_text_out(char* dest, std::uint16_t capacity, std::string_view text) {
  if (dest == nullptr || capacity == 0) return dest;
  const std::size_t n = text.size() < capacity ? text.size() : capacity - 1u;
  std::memcpy(dest, text.data(), n);
  dest[n] = '\0';
  return dest;
}

}  // namespace ventarw
