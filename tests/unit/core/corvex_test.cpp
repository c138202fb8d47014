// The Corvex engine: the one set form it runs, the fields' widths, and every
// kind of command it refuses with a note in the trace.
#include "emulator/core/corvex.h"
#include "host_fixture.h"

namespace {

using Corvex = HostTest;

TEST_F(Corvex, AddsToNumericFieldsWithTheirWidth) {
  // Bob's values sit at the edge of their fields so that the additions wrap: 0xFFFFFFFF + 2 gives
  // 1 in 32 bits, and 65530 + 10 = 65540 gives 4 in 16 bits.
  ventarw::UserRecord bob;
  bob.ID = 0xFFFFFFC7;  // written by a module as -57
  bob.BALANCE = 0xFFFFFFFF;
  bob.TOTALCALL = 65530;
  store.save_user(bob);
  struct Case {
    const char* command;
    std::uint32_t user;
    std::uint32_t balance;
    std::uint16_t total_call;
  };
  // The rows share one store and build on each other, so their order matters. User 20 starts with
  // a balance of 100, has 125 after the first row and keeps it in the later ones. Adding
  // 4294967296, which is 2 to the 32nd, leaves a 32-bit balance as it was.
  const Case cases[] = {
      {"[set(user,20,\"BALANCE+25\")]", 20, 125, 0},           {"[set(user,20,\"TOTALCALL+7\")]", 20, 125, 7},
      {"[set(user,-57,\"BALANCE+2\")]", 0xFFFFFFC7, 1, 65530}, {"[set(user,-57,\"TOTALCALL+10\")]", 0xFFFFFFC7, 1, 4},
      {"[set(user,20,\"BALANCE+4294967296\")]", 20, 125, 7},   {"[set(user,20,\"BALANCE+0\")]", 20, 125, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VNCORVEXEXECUTE(h(), c.command), 0) << c.command;
    const ventarw::UserRecord after = *store.find_user(c.user);
    EXPECT_EQ(after.BALANCE, c.balance) << c.command;
    EXPECT_EQ(after.TOTALCALL, c.total_call) << c.command;
  }
}

TEST_F(Corvex, RefusesWithANote) {
  struct Case {
    const char* command;
    std::int16_t code;
    const char* reason;
  };
  // Field names must match exactly, case included, so "balance" is unknown, while CITY is known
  // but gets a code of its own. A minus in place of the plus, or a space after the closing
  // bracket, breaks the set form itself and yields an unknown command, not a bad amount.
  const Case cases[] = {
      {"[set(user,20,\"CITY+5\")]", ventarw::kCorvexNotNumeric, "CITY is not a numeric field"},
      {"[set(user,20,\"USERBALANCE+5\")]", ventarw::kCorvexUnknownField, "unknown field USERBALANCE"},
      {"[set(user,20,\"balance+5\")]", ventarw::kCorvexUnknownField, "unknown field balance"},
      {"[set(user,20,\"USERCALLTIME+5\")]", ventarw::kCorvexUnknownField, "unknown field USERCALLTIME"},
      {"[set(user,21,\"BALANCE+5\")]", ventarw::kCorvexUnknownUser, "no user 21"},
      {"[set(user,2x,\"BALANCE+5\")]", ventarw::kCorvexBadUserNumber, "bad user number \"2x\""},
      {"[set(user,20,\"BALANCE+10x\")]", ventarw::kCorvexBadAmount, "amount \"10x\" is not a number"},
      {"[set(user,20,\"BALANCE+ 10\")]", ventarw::kCorvexBadAmount, "amount \" 10\" is not a number"},
      {"[set(user,20,\"BALANCE+-5\")]", ventarw::kCorvexBadAmount, "amount \"-5\" is negative: the engine only adds"},
      {"[set(user,20,\"BALANCE+\")]", ventarw::kCorvexBadAmount, "amount \"\" is not a number"},
      {"[set(user,20,\"BALANCE-5\")]", ventarw::kCorvexUnknownCommand, "unknown command"},
      {"[set(user,20,\"BALANCE+5\")] ", ventarw::kCorvexUnknownCommand, "unknown command"},
      {"[get(user,20,\"BALANCE\")]", ventarw::kCorvexUnknownCommand, "unknown command"},
      {"", ventarw::kCorvexUnknownCommand, "unknown command"},
  };
  trace_on();
  for (const Case& c : cases) {
    EXPECT_EQ(VNCORVEXEXECUTE(h(), c.command), c.code) << c.command;
    const std::vector<std::string> traced = lines();
    // Each refused call must trace exactly two lines, the note being the second. The assertion
    // stops the test before traced[1] could be read out of range.
    ASSERT_EQ(traced.size(), 2u) << c.command;
    EXPECT_EQ(traced[1].rfind("# Corvex refused ", 0), 0u) << traced[1];
    EXPECT_NE(traced[1].find(std::string(": ") + c.reason), std::string::npos) << traced[1];
  }
  // One check after the loop is enough to compare with the starting balance, since the rows share
  // the store.
  EXPECT_EQ(store.find_user(20)->BALANCE, 100u) << "nothing was changed";
}

}  // namespace
