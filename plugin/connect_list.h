// The users present, as the host's broadcasts report them: the 113-byte
// record of one connection and the list a Plugin keeps of them, newest first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <forward_list>

#pragma pack(push, 1)
struct tagVnBroadEnter {
  std::int32_t MultiID;  // the connection; the key for equality and removal
  std::int32_t UserID;
  std::uint8_t Slot;
  char First[21];
  char Middle[21];
  char Last[21];
  char Handle[41];

  bool operator==(const tagVnBroadEnter& other) const { return MultiID == other.MultiID; }
};
#pragma pack(pop)
static_assert(sizeof(tagVnBroadEnter) == 113, "the host's record is 113 bytes");

// Decodes one record from the host's little-endian byte layout.
tagVnBroadEnter read_broad_enter(const std::uint8_t* bytes);
std::int32_t read_le32(const std::uint8_t* bytes);

class ConnectionList {
 public:
  void add_front(const tagVnBroadEnter& record);
  // Removes the first record whose MultiID equals multi_id; false if none does.
  bool remove_first(std::int32_t multi_id);
  void clear();

  std::size_t size() const { return count_; }
  const std::forward_list<tagVnBroadEnter>& records() const { return nodes_; }

 private:
  std::forward_list<tagVnBroadEnter> nodes_;
  std::size_t count_ = 0;
};
