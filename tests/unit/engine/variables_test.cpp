// User variables, system variables and assignment: the text each name gives,
// the capacities handed to the host, and the values stored.
#include "engine_fixture.h"
#include "questionnaire/date_text.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// One lookup and its result. `system` chooses between two separate sets of names: the last two
// rows ask each lookup for a name of the other and expect no text.
struct VariableCase {
  const char* id;
  const char* name;
  bool system;
  const char* expected;  // null: the buffer is left as it was
};

// clang-format off
const VariableCase kVariableCases[] = {
  {"id",            "ID",              false, "57"},
  {"first",         "FIRST",           false, "Ann"},
  {"name",          "NAME",            false, "Ann  Lee"},
  {"balance",       "USERBALANCE",     false, "-7"},
  {"ulfiles_max",   "USERULFILES",     false, "65535"},
  {"calltime_zero", "USERCALLTIME",    false, "Unlimited"},
  {"daytime",       "USERDAYTIME",     false, "45"},
  {"timeleft_zero", "USERDAYTIMELEFT", false, "0"},
  {"birth",         "BIRTH",           false, "12/5/1980"},
  {"no_date",       "USEREXPIRATION",  false, "0/0/0"},
  {"lower_case",    "first",           false, nullptr},
  {"trailing_blank","FIRST ",          false, nullptr},
  {"system_name",   "SYSTEMNAME",      true,  "Brenvik BBS"},
  {"page_from",     "PAGEFROM",        true,  "9:05"},
  {"page_to",       "PAGETO",          true,  "1092:15"},
  {"adult_age",     "ADULTAGE",        true,  "18"},
  {"today",         "TODAYSDATE",      true,  "12/22/2026"},
  {"short_date",    "TODAYSSHORTDATE", true,  "12/22/2026"},
  {"time_now",      "TIMENOW",         true,  "2:05 PM"},
  {"user_name_sys", "FIRST",           true,  nullptr},
  {"sys_name_user", "SYSTEMNAME",      false, nullptr},
};
// clang-format on

class VariableTest : public EngineTest, public ::testing::WithParamInterface<VariableCase> {
 protected:
  // The user and the settings are stored before start(), so the lookups run against a session
  // begun with them.
  void SetUp() override {
    // The field is unsigned and holds 4294967289 here; the row "balance" expects the text "-7", so
    // reading has to take it as signed.
    user.BALANCE = static_cast<std::uint32_t>(-7);
    user.ULFILES = 65535;
    user.DAYTIME = 45;
    user.BIRTH = ventarw::encode_host_date({1980, 12, 5, 0, 0, 0});
    store.save_user(user);
    ventarw::Settings settings = store.load_settings();
    settings.system_name = "Brenvik BBS";
    // Minutes after midnight: 545 = 9 * 60 + 5 gives "9:05".
    settings.page_from = 545;
    // The largest 16-bit value: 1092 * 60 + 15 gives "1092:15", so hours are not wrapped at 24.
    settings.page_to = 65535;
    settings.adult_age = 18;
    store.save_settings(settings);
    start("");
  }
};

TEST_P(VariableTest, GivesTheText) {
  const VariableCase& c = GetParam();
  // The starting text tells an untouched buffer from one set to empty text.
  char info[256] = "before";
  c.system ? object().sysinfo(c.name, info) : object().userinfo(c.name, info);
  EXPECT_STREQ(info, c.expected ? c.expected : "before") << "name: " << c.name;
}

INSTANTIATE_TEST_SUITE_P(Names, VariableTest, ::testing::ValuesIn(kVariableCases),
                         [](const auto& row) { return std::string(row.param.id); });

// The number texts are the C library's, byte for byte, at every buffer size
// that cuts them: extremes of 16 and 32 bits, signs, padded minutes.
TEST(NumberText, WritesWhatSnprintfWrites) {
  // 64-bit elements let one list hold both the lowest signed and the highest unsigned 32-bit
  // value.
  const std::int64_t kValues[] = {
      0, 5, 9, 10, 59, 99, 100, 999, 1000, 65535, 2147483647, -1, -7, -2147483648LL, 4294967295LL};
  for (const std::int64_t value : kValues) {
    // Size 1 has room for the terminator only; the longest texts, "-2147483648" and "71582788:15",
    // need 12 bytes, so 13 and 14 leave room to spare.
    for (std::size_t size = 1; size <= 14; ++size) {
      char got[16], want[16];
      // All 16 bytes are compared below, so a write past `size`, or zero padding behind the
      // terminator, shows up as a lost '#'.
      std::memset(got, '#', sizeof got);
      std::memset(want, '#', sizeof want);
      if (value >= 0) {
        const auto u = static_cast<std::uint32_t>(value);
        CutText(got, size).number(u);
        std::snprintf(want, size, "%u", unsigned{u});
        EXPECT_EQ(std::string(got, sizeof got), std::string(want, sizeof want))
            << "%u of " << value << ", size " << size;
        CutText(got, size).number(u / 60u).text(":").number(u % 60u, 2);
        std::snprintf(want, size, "%u:%02u", unsigned{u} / 60u, unsigned{u} % 60u);
        EXPECT_EQ(std::string(got, sizeof got), std::string(want, sizeof want))
            << "clock of " << value << ", size " << size;
      }
      // Wraps to 32 bits: 4294967295 becomes -1, while the negative values stay as they are.
      const auto s32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
      CutText(got, size).signed_number(s32);
      std::snprintf(want, size, "%ld", static_cast<long>(s32));
      EXPECT_EQ(std::string(got, sizeof got), std::string(want, sizeof want)) << "%ld of " << s32 << ", size " << size;
    }
  }
}

TEST_F(EngineTest, VariablesPassTheirCapacities) {
  start("");
  char info[256];
  traced([&] {
    // Four names make six host calls, since NAME asks for first, middle and last name; FIRST gets
    // capacity 20 alone but 60 within NAME.
    for (const char* name : {"FIRST", "NAME", "STATE", "NETID"}) object().userinfo(name, info);
    for (const char* name : {"SYSTEMNAME", "CREDITCARD", "TODAYSLONGDATE", "TIMENOW"}) object().sysinfo(name, info);
    return 0;
  });
  std::vector<std::string> capacities;
  // Keeps the call up to its first closing parenthesis and drops whatever the trace puts after it.
  // A line without one becomes empty and fails the comparison.
  for (const std::string& line : calls()) capacities.push_back(line.substr(0, line.find(')') + 1));
  // Order counts too: each date or time name first asks for the current time, then passes that
  // value on with the capacity.
  EXPECT_EQ(
      capacities,
      (std::vector<std::string>{
          "VNGETUSERFIRST(20)", "VNGETUSERFIRST(60)", "VNGETUSERMIDDLE(60)", "VNGETUSERLAST(60)", "VNGETUSERSTATE(3)",
          "VNGETUSERNETID(60)", "VNGETSYSSYSTEMNAME(80)", "VNGETSYSCREDITCARD(200)", "VNDATETIMENOW()",
          "VNSYSLONGDATE(" + std::to_string(ventarw::encode_host_date({2026, 12, 22, 14, 5, 0})) + ", 30)",
          "VNDATETIMENOW()",
          "VNSYSTIME(" + std::to_string(ventarw::encode_host_date({2026, 12, 22, 14, 5, 0})) + ", 25)"}));
}

TEST_F(EngineTest, AssignmentConvertsNumbersToTheFieldsWidth) {
  start("");
  object().setuserinfo("BALANCE", "250");
  EXPECT_EQ(record().BALANCE, 250u);
  // The leading blank is skipped and reading stops at the "x", leaving -12.
  object().setuserinfo("BALANCE", " -12xy");
  EXPECT_EQ(record().BALANCE, static_cast<std::uint32_t>(-12));
  // The field keeps 16 bits: 65541 - 65536 = 5.
  object().setuserinfo("TOTALCALL", "65541");
  EXPECT_EQ(record().TOTALCALL, 5);
  object().setuserinfo("TOTALCALL", "-1");
  EXPECT_EQ(record().TOTALCALL, 65535);
  object().setuserinfo("ULBYTES", "4294967297");
  EXPECT_EQ(record().ULBYTES, 1u);
  object().setuserinfo("STATE", "");
  EXPECT_EQ(record().STATE, "");
  // Neither name assigns: the USER prefix belongs to reading only, and case matters. BALANCE still
  // holds the -12 set above.
  object().setuserinfo("USERBALANCE", "9");
  object().setuserinfo("balance", "9");
  EXPECT_EQ(record().BALANCE, static_cast<std::uint32_t>(-12));
}

TEST_F(EngineTest, AssignmentPassesTheWholeText) {
  start("");
  // Far longer than the 20 bytes FIRST is read with, so a cut on assignment would show.
  const std::string hundred(100, 'f');
  traced([&] {
    object().setuserinfo("FIRST", hundred.c_str());
    return 0;
  });
  // Stops the test here unless there is exactly one call, as calls()[0] is read next.
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].rfind("VNSETUSERFIRST(\"" + hundred + "\")", 0), 0u) << calls()[0];
}

}  // namespace
