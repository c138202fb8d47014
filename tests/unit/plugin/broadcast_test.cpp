// The connection list kept from the host's broadcasts: roll-calls, users
// entering and leaving, and messages that are too short for what they claim.
#include "frame_fixture.h"

#include <cstring>
#include <list>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& out, std::int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

// One 113-byte record.
Bytes record(std::int32_t multi, std::int32_t user, std::uint8_t slot_number, const char* first = "Ann") {
  Bytes r;
  put32(r, multi);
  put32(r, user);
  r.push_back(slot_number);
  Bytes names(21 + 21 + 21 + 41, 0);
  std::memcpy(names.data(), first, std::strlen(first));
  r.insert(r.end(), names.begin(), names.end());
  return r;
}

Bytes all_here(const std::vector<Bytes>& records, std::uint16_t count) {
  Bytes m{1, static_cast<std::uint8_t>(count & 0xFF), static_cast<std::uint8_t>(count >> 8)};
  for (const Bytes& r : records) m.insert(m.end(), r.begin(), r.end());
  return m;
}
Bytes all_here(const std::vector<Bytes>& records) {
  return all_here(records, static_cast<std::uint16_t>(records.size()));
}
Bytes enter(const Bytes& r) {
  Bytes m{2};
  m.insert(m.end(), r.begin(), r.end());
  return m;
}
Bytes leave(std::int32_t multi) {
  Bytes m{3};
  put32(m, multi);
  return m;
}

class BroadcastTest : public FrameTest {
 protected:
  BroadcastTest() : object(handle(), 1) {}
  // Delivers each message with its own length (or a shorter one) and gives
  // the list's connection ids, front first.
  std::vector<std::int32_t> deliver(std::vector<Bytes> messages, int cut = 0) {
    for (Bytes& m : messages) {
      const auto len = static_cast<std::uint16_t>(m.size() - static_cast<std::size_t>(cut));
      EXPECT_EQ(call([&] { return object.Broadcast(m.data(), len); }), 1);
    }
    std::vector<std::int32_t> ids;
    for (const tagVnBroadEnter& r : object.connections().records()) ids.push_back(r.MultiID);
    EXPECT_EQ(object.connections().size(), ids.size());
    return ids;
  }
  using Ids = std::vector<std::int32_t>;

  SpyPlugin object;
};

// The slot is number 1 and serves user 57.
TEST_F(BroadcastTest, RollCallAddsEveryRecordNewestFirst) {
  EXPECT_EQ(deliver({all_here({})}), Ids{});
  EXPECT_EQ(deliver({all_here({record(1, 10, 2), record(2, 57, 1), record(3, 11, 3)})}), (Ids{3, 2, 1}));
  EXPECT_STREQ(object.connections().records().front().First, "Ann");
}

TEST_F(BroadcastTest, EnterSkipsOnlyTheOwnUserInTheOwnSlot) {
  EXPECT_EQ(deliver({enter(record(1, 57, 1)), enter(record(2, 57, 2)), enter(record(3, 58, 1))}), (Ids{3, 2}));
}

TEST_F(BroadcastTest, LeaveRemovesOnlyTheNewestEqualRecord) {
  EXPECT_EQ(deliver({enter(record(7, 10, 2)), enter(record(7, 11, 3)), leave(7)}), Ids{7});
  EXPECT_EQ(object.connections().records().front().UserID, 10);
  EXPECT_EQ(deliver({leave(99)}), Ids{7});
}

TEST_F(BroadcastTest, UnknownKindsChangeNothing) {
  Bytes zero = enter(record(1, 10, 2));
  zero[0] = 0;
  Bytes four = zero;
  four[0] = 4;
  EXPECT_EQ(deliver({zero, four}), Ids{});
  EXPECT_EQ(call([&] { return object.Broadcast(zero.data(), 0); }), 1);
}

// A record that does not fit in the message's length is never read.
TEST_F(BroadcastTest, NothingIsReadPastTheMessageLength) {
  EXPECT_EQ(deliver({enter(record(1, 10, 2))}, 1), Ids{});
  EXPECT_EQ(deliver({leave(1)}, 1), Ids{});
  EXPECT_EQ(deliver({all_here({record(1, 10, 2), record(2, 11, 3)}, 3)}), (Ids{2, 1}));
  EXPECT_EQ(deliver({all_here({record(5, 10, 2), record(6, 11, 3)})}, 1), (Ids{5, 2, 1}));
}

// The list against a plain linked list walked from the front: long runs of
// enters, roll-calls with repeated ids and leaves, checked in full order
// after each step; the runs also shrink the list to nothing and refill it.
TEST(ConnectionListModel, KeepsTheOrderAndRemovalOfAPlainList) {
  struct Run {
    const char* id;
    unsigned seed;
    int ids;        // connection ids drawn from 1..ids: few ids, many repeats
    int add_share;  // percent of steps that add in the first half; the second half turns it round
  };
  const Run kRuns[] = {
      // clang-format off
      {"repeats",         1, 4,    55},
      {"grow then drain", 2, 100,  85},
      {"sparse ids",      3, 5000, 60},
      {"often empty",     4, 3,    35},
      // clang-format on
  };
  for (const Run& run : kRuns) {
    std::mt19937 random(run.seed);
    ConnectionList list;
    std::list<tagVnBroadEnter> model;
    for (int step = 0; step < 6000; ++step) {
      const auto id = static_cast<std::int32_t>(random() % static_cast<unsigned>(run.ids)) + 1;
      const int share = step < 3000 ? run.add_share : 100 - run.add_share;
      if (static_cast<int>(random() % 100) < share) {
        tagVnBroadEnter r{};
        r.MultiID = id;
        r.UserID = step;
        list.add_front(r);
        model.push_front(r);
      } else {
        auto it = model.begin();
        while (it != model.end() && it->MultiID != id) ++it;
        const bool found = it != model.end();
        if (found) model.erase(it);
        ASSERT_EQ(list.remove_first(id), found) << run.id << ", step " << step << ", leave " << id;
      }
      ASSERT_EQ(list.size(), model.size()) << run.id << ", step " << step;
      if (step % 97 != 0 && list.size() > 50) continue;  // the full walk now and then, and always when small
      auto expected = model.begin();
      for (const tagVnBroadEnter& r : list.records()) {
        ASSERT_NE(expected, model.end()) << run.id << ", step " << step;
        ASSERT_EQ(r.MultiID, expected->MultiID) << run.id << ", step " << step;
        ASSERT_EQ(r.UserID, expected->UserID) << run.id << ", step " << step;
        ++expected;
      }
      ASSERT_EQ(expected, model.end()) << run.id << ", step " << step;
    }
  }
}

}  // namespace
