// A door is one node of a board: its slot takes the node's number, which is
// what VNSLOT gives the questionnaire; once slots are open the numbering is
// the host's own again.
#include "emulator/core/host.h"
#include "emulator/core/memory_store.h"

#include <gtest/gtest.h>

namespace {

using ventarw::Clock;
using ventarw::Host;
using ventarw::MemoryStore;

TEST(DoorNode, TheSlotTakesTheNodesNumber) {
  // Columns: the node (0: none given), the number the first slot gets.
  const struct {
    std::uint16_t node;
    std::uint16_t number;
  } cases[] = {{0, 1}, {1, 1}, {3, 3}, {65535, 65535}};
  for (const auto& c : cases) {
    MemoryStore store;
    Clock clock;
    Host host(store, clock);
    host.number_slots_from(c.node);
    ventarw::Slot& slot = host.open_slot(57, "");
    EXPECT_EQ(host.VNSLOT(slot), c.number) << "node " << c.node;
  }
}

TEST(DoorNode, NumberingOnceSlotsAreOpenIsLeftAsItIs) {
  MemoryStore store;
  Clock clock;
  Host host(store, clock);
  ventarw::Slot& first = host.open_slot(57, "");
  host.number_slots_from(9);
  EXPECT_EQ(host.open_slot(58, "").number, 2);
  host.close_slot(first);
  host.number_slots_from(9);
  EXPECT_EQ(host.open_slot(59, "").number, 1);
}

}  // namespace
