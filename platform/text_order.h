// The order in which Windows' lstrcmpi puts texts of code page 1252, case
// ignored; the kernel stand-in's lstrcmpi gives it on other systems.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Less than, equal to or greater than zero as a sorts before, with or after
// b; the texts need no terminating zero (a zero byte weighs nothing). Bytes
// both texts start with are passed over here (eight at a time, the last eight
// taken again where fewer are left, so that no byte past either text is
// read), and where both first differing bytes have units whose first base
// weights differ, as two different letters' do, or one text starts the other
// and the longer goes on with a byte that has units, the first level has
// decided; equal texts are equal at every level.
inline int compare_text_1252(std::string_view a, std::string_view b);

// The same order for texts that can each be read seven bytes past their end
// (lines in a reader's chunk, which keeps slack past its end): both are
// compared eight bytes at a time with no care for the last step, and the
// first differing byte settles it as in compare_text_1252.
inline int compare_text_1252_padded(std::string_view a, std::string_view b);

// The rest of the comparison, after the `same` bytes both texts start with.
int compare_text_1252_after(std::string_view a, std::string_view b, std::size_t same);
// The base weight of each byte's first unit; 0 for a byte without units.
extern const std::array<std::uint16_t, 256> kTextOrderPrimaries;

inline std::size_t same_start_1252(const unsigned char* x, const unsigned char* y, std::size_t common) {
  if (common < 8) {
    std::size_t same = 0;
    while (same < common && x[same] == y[same]) ++same;
    return same;
  }
  for (std::size_t at = 0;; at += 8) {
    if (at + 8 > common) at = common - 8;
    std::uint64_t p, q;
    std::memcpy(&p, x + at, sizeof p);
    std::memcpy(&q, y + at, sizeof q);
    if (const std::uint64_t diff = p ^ q) {
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(diff) : std::countl_zero(diff);
      return at + static_cast<std::size_t>(bit / 8);
    }
    if (at + 8 == common) return common;
  }
}

// The order of two texts whose first `same` bytes are alike: settled at once
// where the next byte of each has a differing primary weight, else by the
// full comparison from there.
inline int compare_text_1252_from(std::string_view a, std::string_view b, std::size_t same) {
  const auto* x = reinterpret_cast<const unsigned char*>(a.data());
  const auto* y = reinterpret_cast<const unsigned char*>(b.data());
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  if (same < common) {
    const std::uint16_t p = kTextOrderPrimaries[x[same]], q = kTextOrderPrimaries[y[same]];
    if (p != 0 && q != 0 && p != q) return p < q ? -1 : 1;
  } else if (a.size() != b.size()) {
    // One text starts the other: the longer's next byte, if it has units,
    // outweighs the shorter's end.
    if (a.size() < b.size() ? kTextOrderPrimaries[y[same]] != 0 : kTextOrderPrimaries[x[same]] != 0)
      return a.size() < b.size() ? -1 : 1;
  } else {
    return 0;
  }
  return compare_text_1252_after(a, b, same);
}

inline int compare_text_1252(std::string_view a, std::string_view b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a.data());
  const auto* y = reinterpret_cast<const unsigned char*>(b.data());
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  const std::size_t same = same_start_1252(x, y, common);
  return compare_text_1252_from(a, b, same);
}

inline int compare_text_1252_padded(std::string_view a, std::string_view b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a.data());
  const auto* y = reinterpret_cast<const unsigned char*>(b.data());
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  std::size_t same = common;
  for (std::size_t at = 0; at < common; at += 8) {
    std::uint64_t p, q;
    std::memcpy(&p, x + at, sizeof p);
    std::memcpy(&q, y + at, sizeof q);
    if (const std::uint64_t diff = p ^ q) {
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(diff) : std::countl_zero(diff);
      const std::size_t at_byte = at + static_cast<std::size_t>(bit / 8);
      if (at_byte < common) same = at_byte;
      break;
    }
  }
  return compare_text_1252_from(a, b, same);
}
