// The connection list: records decoded from the host's byte layout, kept
// newest first, removed by connection id. The nodes live in one block and
// link by position; records of one MultiID are chained front to back, so the
// index names only the front-most of each and a leave takes constant time.
#include "plugin/connect_list.h"

#include <algorithm>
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

namespace {

// The index stays at most this full (in eighths), so probes stay short.
constexpr std::size_t kIndexLoadEighths = 6;

}  // namespace

std::size_t ConnectionList::home_of(std::int32_t id) const {
  // Connection ids are handed out in sequence: a multiplicative hash spreads them.
  return static_cast<std::size_t>((static_cast<std::uint32_t>(id) * 2654435769u) >> (32 - index_bits_));
}

std::size_t ConnectionList::find_entry(std::int32_t id) const {
  const std::size_t mask = index_.size() - 1;
  std::size_t at = home_of(id);
  while (index_[at].node != kNone && index_[at].id != id) at = (at + 1) & mask;
  return at;
}

void ConnectionList::grow_index() {
  EntryTable old = std::move(index_);
  index_bits_ = old.empty() ? kBlockEntryBits : index_bits_ + 1;
  index_.assign(index_bits_);
  for (std::size_t at = 0; at < old.size(); ++at)
    if (old[at].node != kNone) index_[find_entry(old[at].id)] = old[at];
}

// Backward-shift deletion: entries after the hole that could sit in it move
// up, so that no probe meets a free entry before its own.
void ConnectionList::erase_entry(std::size_t at) {
  const std::size_t mask = index_.size() - 1;
  std::size_t hole = at;
  for (std::size_t next = (hole + 1) & mask; index_[next].node != kNone; next = (next + 1) & mask) {
    const std::size_t home = home_of(index_[next].id);
    // The entry may move to the hole when its home is not in (hole, next].
    if (((next - home) & mask) >= ((next - hole) & mask)) {
      index_[hole] = index_[next];
      hole = next;
    }
  }
  index_[hole].node = kNone;
  --ids_;
}

void ConnectionList::add_front(const tagVnBroadEnter& record) {
  if ((ids_ + 1) * 8 > index_.size() * kIndexLoadEighths) grow_index();
  std::uint32_t at;
  if (free_ != kNone) {
    at = free_;
    free_ = nodes_[at].older;
  } else {
    at = nodes_.push_back(Node{});
  }
  Entry& entry = index_[find_entry(record.MultiID)];
  const bool known = entry.node != kNone;
  nodes_[at] = Node{record, kNone, front_, known ? entry.node : kNone};
  if (front_ != kNone) nodes_[front_].newer = at;
  front_ = at;
  if (!known) ++ids_;
  entry = Entry{record.MultiID, at};
  ++count_;
}

bool ConnectionList::remove_first(std::int32_t multi_id) {
  if (count_ == 0) return false;
  const std::size_t slot = find_entry(multi_id);
  if (index_[slot].node == kNone) return false;
  const std::uint32_t at = index_[slot].node;
  Node& node = nodes_[at];
  if (node.next_same != kNone)
    index_[slot].node = node.next_same;
  else
    erase_entry(slot);
  if (node.newer != kNone)
    nodes_[node.newer].older = node.older;
  else
    front_ = node.older;
  if (node.older != kNone) nodes_[node.older].newer = node.newer;
  node.older = free_;
  free_ = at;
  if (--count_ == 0) {
    clear();
  } else if (nodes_.size() >= 64 && count_ * 4 <= nodes_.size()) {
    compact();
  }
  return true;
}

void ConnectionList::compact() {
  NodeStore packed;
  for (std::uint32_t at = front_; at != kNone; at = nodes_[at].older) {
    const auto here = packed.size();
    packed.push_back(Node{nodes_[at].record, here == 0 ? kNone : here - 1, here + 1, kNone});
  }
  packed[packed.size() - 1].older = kNone;
  nodes_ = std::move(packed);
  front_ = 0;
  free_ = kNone;
  // Rebuilt from the back, as the records were added: each chains to the
  // record of its id that stood before it.
  index_.clear();
  index_bits_ = 0;
  ids_ = 0;
  grow_index();
  while (count_ * 8 > index_.size() * kIndexLoadEighths) grow_index();
  for (std::uint32_t i = nodes_.size(); i-- > 0;) {
    Entry& entry = index_[find_entry(nodes_[i].record.MultiID)];
    if (entry.node == kNone) ++ids_;
    nodes_[i].next_same = entry.node;
    entry = Entry{nodes_[i].record.MultiID, i};
  }
}

void ConnectionList::clear() {
  nodes_.clear();
  index_.clear();
  front_ = kNone;
  free_ = kNone;
  count_ = 0;
  ids_ = 0;
  index_bits_ = 0;
}

std::size_t ConnectionList::bytes_reserved() const { return nodes_.bytes() + index_.bytes(); }

std::uint32_t ConnectionList::NodeStore::push_back(const Node& node) {
  if (used_ % kBlockNodes == 0) blocks_.push_back(std::make_unique_for_overwrite<Node[]>(kBlockNodes));
  (*this)[used_] = node;
  return used_++;
}

std::size_t ConnectionList::NodeStore::bytes() const {
  return blocks_.size() * kBlockNodes * sizeof(Node) + blocks_.capacity() * sizeof(blocks_[0]);
}

void ConnectionList::NodeStore::clear() {
  std::vector<std::unique_ptr<Node[]>>().swap(blocks_);
  used_ = 0;
}

void ConnectionList::EntryTable::assign(unsigned bits) {
  const std::size_t blocks = std::size_t{1} << (bits - kBlockEntryBits);
  std::vector<std::unique_ptr<Entry[]>> fresh;
  fresh.reserve(blocks);
  for (std::size_t b = 0; b < blocks; ++b) {
    fresh.push_back(std::make_unique_for_overwrite<Entry[]>(std::size_t{1} << kBlockEntryBits));
    std::fill_n(fresh.back().get(), std::size_t{1} << kBlockEntryBits, Entry{0, kNone});
  }
  blocks_ = std::move(fresh);
}

std::size_t ConnectionList::EntryTable::bytes() const {
  return blocks_.size() * kBlockBytes + blocks_.capacity() * sizeof(blocks_[0]);
}

void ConnectionList::EntryTable::clear() { std::vector<std::unique_ptr<Entry[]>>().swap(blocks_); }
