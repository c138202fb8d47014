// The connection list: records decoded from the host's byte layout, kept
// newest first, removed by connection id.
#include "plugin/connect_list.h"

#include <cstring>

std::int32_t read_le32(const std::uint8_t* bytes) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                                   static_cast<std::uint32_t>(bytes[2]) << 16 |
                                   static_cast<std::uint32_t>(bytes[3]) << 24);
}

tagVnBroadEnter read_broad_enter(const std::uint8_t* bytes) {
  tagVnBroadEnter record;
  record.MultiID = read_le32(bytes);
  record.UserID = read_le32(bytes + 4);
  record.Slot = bytes[8];
  std::memcpy(record.First, bytes + 9, sizeof record.First);
  std::memcpy(record.Middle, bytes + 30, sizeof record.Middle);
  std::memcpy(record.Last, bytes + 51, sizeof record.Last);
  std::memcpy(record.Handle, bytes + 72, sizeof record.Handle);
  return record;
}

void ConnectionList::add_front(const tagVnBroadEnter& record) {
  nodes_.push_front(record);
  ++count_;
}

bool ConnectionList::remove_first(std::int32_t multi_id) {
  auto before = nodes_.before_begin();
  for (auto it = nodes_.begin(); it != nodes_.end(); before = it++) {
    if (it->MultiID == multi_id) {
      nodes_.erase_after(before);
      --count_;
      return true;
    }
  }
  return false;
}

void ConnectionList::clear() {
  nodes_.clear();
  count_ = 0;
}
