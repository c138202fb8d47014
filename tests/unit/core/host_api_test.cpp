// The host API list, the declarations, the exported implementations and the
// trace cover the same 127 functions: every row is called through its
// declaration, found as an exported symbol, and traced under its own name.
// The slots these calls name are numbered and found as the host opens them.
#include "host_fixture.h"

#include <dlfcn.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <string_view>

namespace {

// One harmless value per argument kind, for calling any host function.
struct Dummies {
  char buffer[64] = "";
  std::uint16_t values[8] = {};
  std::uint16_t U16 = 1;
  std::int16_t S16 = 0;
  std::uint8_t U8 = 0;
  std::uint32_t U32 = 0;
  std::uint32_t STYLE = 0;
  const char* TEXT = "x";
  char* OUT = buffer;
  std::uint16_t CAP = sizeof buffer;
  void* PTR = nullptr;
  std::uint16_t* PU16 = values;
  std::uint16_t* LIST = values;
};

#define DUMMY_ARG(kind, name) d.kind
#define CALL_SLOT(name, ...) name(slot VN_TAIL(DUMMY_ARG, __VA_ARGS__))
#define CALL_FREE(name, ...) name(VN_LIST(DUMMY_ARG, __VA_ARGS__))
#define CALL_ROW(form, result, name, member, ...) CALL_##form(name, __VA_ARGS__);

void call_every_host_function(LPSLOT slot) {
  Dummies d;
  VENTARW_HOST_API(CALL_ROW)
}

using HostApi = HostTest;

TEST_F(HostApi, ListHasOneHundredTwentySevenDistinctNames) {
  const std::set<std::string> names(std::begin(kHostApiNames), std::end(kHostApiNames));
  EXPECT_EQ(kHostApiCount, 127u);
  EXPECT_EQ(names.size(), kHostApiCount);
}

TEST_F(HostApi, EveryFunctionIsExportedFromTheProgram) {
  for (const char* name : kHostApiNames) EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;
}

TEST_F(HostApi, EveryCallWritesOneTraceLineUnderItsName) {
  trace_on();
  call_every_host_function(h());
  std::vector<std::string> calls;
  for (const std::string& line : lines())
    if (line.rfind("# ", 0) != 0) calls.push_back(line);
  ASSERT_EQ(calls.size(), kHostApiCount);
  for (unsigned i = 0; i < kHostApiCount; ++i)
    EXPECT_EQ(calls[i].rfind(std::string(kHostApiNames[i]) + "(", 0), 0u) << calls[i];
}

}  // namespace

namespace {

// Slots opened and closed in a random order get the numbers a scan of the open
// slots would give (the smallest no open slot holds), stay in opening order,
// and are found by their handle only while they are open.
TEST_F(HostTest, SlotNumbersAndHandlesFollowOpeningAndClosing) {
  struct Case {
    const char* id;
    unsigned seed;
    int steps;
    unsigned close_in_three;  // of every three steps, this many close a slot (when one is open)
  };
  const Case cases[] = {{"mostly opening", 7, 400, 1},
                        {"churn", 8, 2000, 1},
                        {"close the newest", 9, 600, 1},
                        {"mostly closing", 10, 2000, 2}};
  const auto in_opening_order = [&] {
    std::vector<ventarw::Slot*> in_order;
    for (ventarw::Slot& s : host.slots()) in_order.push_back(&s);
    return in_order;
  };
  for (const Case& c : cases) {
    std::mt19937 random(c.seed);
    std::vector<ventarw::Slot*> open = {slot};  // opening order
    std::vector<LPSLOT> closed;
    for (int i = 0; i < c.steps; ++i) {
      const bool closing = !open.empty() && random() % 3 < c.close_in_three;
      if (closing) {
        const std::size_t at = std::string_view(c.id) == "close the newest" ? open.size() - 1 : random() % open.size();
        closed.push_back(open[at]->handle());
        host.close_slot(*open[at]);
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(at));
        ASSERT_EQ(in_opening_order(), open) << c.id << ", step " << i;
        continue;
      }
      std::uint16_t expected = 1;
      while (std::any_of(open.begin(), open.end(), [&](const ventarw::Slot* s) { return s->number == expected; }))
        ++expected;
      ventarw::Slot& opened = host.open_slot(20, "");
      ASSERT_EQ(opened.number, expected) << c.id << ", step " << i;
      open.push_back(&opened);
    }
    ASSERT_EQ(host.slots().size(), open.size()) << c.id;
    EXPECT_EQ(in_opening_order(), open) << c.id;
    for (std::size_t k = 0; k < open.size(); ++k) {
      EXPECT_EQ(host.find_slot(open[k]->handle()), open[k]) << c.id << ", slot " << k;
    }
    // A closed slot's memory may hold a new slot; only handles no open slot has are unknown.
    for (LPSLOT handle : closed) {
      if (std::none_of(open.begin(), open.end(), [&](ventarw::Slot* s) { return s->handle() == handle; })) {
        EXPECT_EQ(host.find_slot(handle), nullptr) << c.id;
      }
    }
    for (ventarw::Slot* s : open) host.close_slot(*s);
    EXPECT_TRUE(host.slots().empty()) << c.id;
    slot = &host.open_slot(20, "");
    EXPECT_EQ(slot->number, 1) << c.id;
  }
}

}  // namespace
