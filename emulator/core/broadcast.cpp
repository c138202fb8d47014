// Encoding of broadcast records and messages, byte by byte, so the layout
// does not depend on this machine's byte order or structure packing.
#include "emulator/core/broadcast.h"

#include <algorithm>

namespace ventarw {

namespace {

// Writes four bytes from `at`, lowest first: 258 becomes 02 01 00 00. Going through unsigned makes
// the shifts plain bit moves for negative values too, so -2 becomes FE FF FF FF.
void put_le32(std::uint8_t* at, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Columns: offset of a name field in the record, its size with the zero.
struct NameField {
  std::string_view Caller::*name;
  std::size_t offset;
  std::size_t size;
};
// The fields lie end to end: each offset is the one before plus its size (9 + 21 = 30, 30 + 21 =
// 51, 51 + 21 = 72), so a changed size moves all later rows.
constexpr NameField kNameFields[] = {
    // clang-format off
    {&Caller::first,  9,  21},
    {&Caller::middle, 30, 21},
    {&Caller::last,   51, 21},
    {&Caller::handle, 72, 41},
    // clang-format on
};

}  // namespace

BroadRecord encode_broad_record(const Caller& caller) {
  // The zero fill supplies the end of each name and the padding after it, since the loop copies
  // only text.
  BroadRecord record{};
  put_le32(record.data(), caller.multi_id);
  put_le32(record.data() + 4, caller.user_id);
  record[8] = caller.slot;
  for (const NameField& field : kNameFields) {
    // At most size - 1 bytes are copied: of a 25-byte first name 20 are kept, in bytes 9 to 28,
    // and byte 29 stays zero.
    const std::string_view text = caller.*field.name;
    std::copy_n(text.begin(), std::min(text.size(), field.size - 1),
                record.begin() + static_cast<std::ptrdiff_t>(field.offset));
  }
  return record;
}

BroadNames encode_broad_names(std::string_view first, std::string_view middle, std::string_view last,
                              std::string_view handle) {
  // The ids and slot are placeholders; only the part from kBroadNamesOffset on is kept, so names
  // get the same layout here as in a full record.
  const BroadRecord record = encode_broad_record(Caller{0, 0, 0, first, middle, last, handle});
  BroadNames names;
  std::copy(record.begin() + kBroadNamesOffset, record.end(), names.begin());
  return names;
}

BroadRecord broad_record(std::int32_t multi_id, std::int32_t user_id, std::uint8_t slot, const BroadNames& names) {
  // Not zeroed here: the two ids, the slot byte and the names must cover the whole record between
  // them.
  BroadRecord record;
  put_le32(record.data(), multi_id);
  put_le32(record.data() + 4, user_id);
  record[8] = slot;
  std::copy(names.begin(), names.end(), record.begin() + kBroadNamesOffset);
  return record;
}

std::vector<std::uint8_t> all_here_message(const std::vector<BroadRecord>& records) {
  // The count takes two bytes, low one first: 300 records give 2C 01. An empty list gives just
  // these three bytes.
  std::vector<std::uint8_t> message{kBroadAllHere, static_cast<std::uint8_t>(records.size()),
                                    static_cast<std::uint8_t>(records.size() >> 8)};
  for (const BroadRecord& record : records) message.insert(message.end(), record.begin(), record.end());
  return message;
}

std::vector<std::uint8_t> enter_message(const BroadRecord& record) {
  std::vector<std::uint8_t> message{kBroadEnter};
  message.insert(message.end(), record.begin(), record.end());
  return message;
}

std::vector<std::uint8_t> leave_message(std::int32_t multi_id) {
  std::vector<std::uint8_t> message(5);
  message[0] = kBroadLeave;
  put_le32(message.data() + 1, multi_id);
  return message;
}

}  // namespace ventarw
