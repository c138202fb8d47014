// The users present, as the host's broadcasts report them: the 113-byte
// record of one connection and the list a Plugin keeps of them, newest first.
// Every object holds every caller, so a leave must not walk the list: an
// index by connection id finds the record to remove at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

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
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  // One record and its links by position in nodes_: toward the front, toward
  // the back, and to the next record further back with the same MultiID.
  struct Node {
    tagVnBroadEnter record;
    std::uint32_t newer;
    std::uint32_t older;
    std::uint32_t next_same;
  };
  // Nodes by position, in blocks of one size that never move: a list that
  // grows copies nothing, and the blocks every list lets go of fit every other.
  // The index is kept in blocks of the same size, so that what it lets go of
  // as it grows fits the nodes too, and thousands of lists growing side by
  // side leave no holes between them.
  static constexpr std::size_t kBlockBytes = 8192;
  static constexpr std::uint32_t kBlockNodes = 64;
  class NodeStore {
   public:
    Node& operator[](std::uint32_t at) { return blocks_[at / kBlockNodes][at % kBlockNodes]; }
    const Node& operator[](std::uint32_t at) const { return blocks_[at / kBlockNodes][at % kBlockNodes]; }
    std::uint32_t size() const { return used_; }
    std::uint32_t push_back(const Node& node);
    std::size_t bytes() const;
    void clear();

   private:
    std::vector<std::unique_ptr<Node[]>> blocks_;
    std::uint32_t used_ = 0;
  };

 public:
  void add_front(const tagVnBroadEnter& record);
  // Removes the first record whose MultiID equals multi_id; false if none does.
  bool remove_first(std::int32_t multi_id);
  void clear();

  std::size_t size() const { return count_; }
  // The bytes of the blocks the list holds.
  std::size_t bytes_reserved() const;

  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = tagVnBroadEnter;
    using difference_type = std::ptrdiff_t;
    using pointer = const tagVnBroadEnter*;
    using reference = const tagVnBroadEnter&;

    iterator() = default;
    reference operator*() const { return record(); }
    pointer operator->() const { return &record(); }
    iterator& operator++() {
      at_ = (*nodes_)[at_].older;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const iterator& other) const { return at_ == other.at_; }

   private:
    friend class ConnectionList;
    iterator(const NodeStore* nodes, std::uint32_t at) : nodes_(nodes), at_(at) {}
    reference record() const { return (*nodes_)[at_].record; }
    const NodeStore* nodes_ = nullptr;
    std::uint32_t at_ = kNone;
  };

  // The records front to back: the one added last first.
  class Records {
   public:
    iterator begin() const { return list_.begin(); }
    iterator end() const { return iterator(); }
    const tagVnBroadEnter& front() const { return *begin(); }
    bool empty() const { return list_.count_ == 0; }

   private:
    friend class ConnectionList;
    explicit Records(const ConnectionList& list) : list_(list) {}
    const ConnectionList& list_;
  };
  Records records() const { return Records(*this); }
  iterator begin() const { return iterator(&nodes_, front_); }

 private:
  // The index: open addressing, linear probing; each MultiID in the list
  // maps to its front-most node.
  struct Entry {
    std::int32_t id;
    std::uint32_t node;  // kNone: the entry is free
  };
  // The index's entries, a power of two of them (never fewer than one
  // block holds), by position across blocks.
  static constexpr unsigned kBlockEntryBits = 10;
  class EntryTable {
   public:
    Entry& operator[](std::size_t at) { return blocks_[at >> kBlockEntryBits][at & kEntryMask]; }
    const Entry& operator[](std::size_t at) const { return blocks_[at >> kBlockEntryBits][at & kEntryMask]; }
    std::size_t size() const { return blocks_.size() << kBlockEntryBits; }
    bool empty() const { return blocks_.empty(); }
    // 2^bits entries, all free.
    void assign(unsigned bits);
    std::size_t bytes() const;
    void clear();

   private:
    static constexpr std::size_t kEntryMask = (std::size_t{1} << kBlockEntryBits) - 1;
    std::vector<std::unique_ptr<Entry[]>> blocks_;
  };
  static_assert(sizeof(Node) * kBlockNodes == kBlockBytes, "a block of nodes is one block");
  static_assert(sizeof(Entry) << kBlockEntryBits == kBlockBytes, "a block of the index is one block");
  std::size_t home_of(std::int32_t id) const;
  std::size_t find_entry(std::int32_t id) const;  // its position, or a free one where it would go
  void grow_index();
  void erase_entry(std::size_t at);
  // Packs the nodes once most of their room stands empty.
  void compact();

  NodeStore nodes_;   // free nodes chained through `older`
  EntryTable index_;  // empty while the list is
  std::uint32_t front_ = kNone;
  std::uint32_t free_ = kNone;
  std::size_t count_ = 0;
  std::size_t ids_ = 0;  // entries in use in index_
  unsigned index_bits_ = 0;
};
