// Copying host texts into a caller's buffer by the Windows convention: the
// capacity counts the terminating zero, so at most capacity - 1 characters
// and a zero are written, and a capacity of 0 writes nothing.
#pragma once

#include <cstdint>
#include <string_view>

namespace ventarw {

// Writes text into dest (capacity bytes) and gives dest. A null dest or a
// capacity of 0 leaves everything as it is.
char* copy_text_out(char* dest, std::uint16_t capacity, std::string_view text);

// The zero-terminated text at p, or "" for a null pointer.
inline std::string_view text_or_empty(const char* p) { return p ? std::string_view(p) : std::string_view(); }

}  // namespace ventarw
