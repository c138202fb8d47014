// The host's broadcasts about callers present, in the byte layout modules
// read: a kind byte, then for "all here" (1) a 16-bit count and records, for
// "enter" (2) one record, for "leave" (3) the connection id. A record is the
// 113-byte tagVnBroadEnter: MultiID, UserID (32-bit), Slot (8-bit), First,
// Middle, Last (21 bytes each), Handle (41), little-endian, byte-packed.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ventarw {

inline constexpr std::size_t kBroadRecordSize = 113;
using BroadRecord = std::array<std::uint8_t, kBroadRecordSize>;

struct Caller {
  std::int32_t multi_id = 0;
  std::int32_t user_id = 0;
  std::uint8_t slot = 0;
  std::string_view first, middle, last, handle;
};

// Names are cut to their fields less one byte, so each stays terminated.
BroadRecord encode_broad_record(const Caller& caller);

// The part of a record after the slot byte: the four names, as the host
// keeps them for each caller present between broadcasts.
inline constexpr std::size_t kBroadNamesOffset = 9;
using BroadNames = std::array<std::uint8_t, kBroadRecordSize - kBroadNamesOffset>;
BroadNames encode_broad_names(std::string_view first, std::string_view middle, std::string_view last,
                              std::string_view handle);
BroadRecord broad_record(std::int32_t multi_id, std::int32_t user_id, std::uint8_t slot, const BroadNames& names);

enum : std::uint8_t { kBroadAllHere = 1, kBroadEnter = 2, kBroadLeave = 3 };

std::vector<std::uint8_t> all_here_message(const std::vector<BroadRecord>& records);
std::vector<std::uint8_t> enter_message(const BroadRecord& record);
std::vector<std::uint8_t> leave_message(std::int32_t multi_id);

}  // namespace ventarw
