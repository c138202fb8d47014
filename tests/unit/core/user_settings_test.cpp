// User records and settings behind the host functions: the field list's
// widths, cutting on store, unknown users, and the settings getters.
#include "emulator/core/user_record.h"
#include "host_fixture.h"

#include <cstring>
#include <set>

namespace {

using UserCalls = HostTest;

TEST(UserFields, ListMatchesTheHostFunctions) {
  std::size_t getters = 0, setters = 0;
  std::set<std::string> names;
  for (const ventarw::UserField& field : ventarw::kUserFields) {
    ++getters;
    // A field without an assignment name can be read but not set. That is why there are 48 getters
    // and only 39 setters.
    if (*field.assignment != '\0') ++setters;
    names.insert(field.name);
    // A width goes with text fields alone; fields of other kinds must have 0.
    EXPECT_EQ(field.kind == ventarw::UserFieldKind::Text, field.width > 0) << field.name;
  }
  EXPECT_EQ(getters, 48u) << "VNGETUSERID and 47 more";
  EXPECT_EQ(setters, 39u);
  // The set drops duplicates, so equal counts mean that no two fields share a name.
  EXPECT_EQ(names.size(), getters);
  // An assignment name and a variable name may differ and still lead to the same entry of the
  // list.
  EXPECT_EQ(ventarw::find_assignable_field("BALANCE"), ventarw::find_user_field("USERBALANCE"));
  EXPECT_EQ(ventarw::find_assignable_field("ID"), nullptr);
  EXPECT_EQ(ventarw::find_assignable_field(""), nullptr);
}

TEST_F(UserCalls, TextsAreCutToTheFieldAndReadBackWhole) {
  // Capacities the user variable table passes for each text field.
  const std::pair<const char*, std::uint16_t> capacities[] = {
      {"FIRST", 20}, {"TITLE", 10}, {"COMPANY", 50}, {"STATE", 3}, {"NETID", 60},
  };
  // Longer than the widest field tested, which holds 59 characters, so each of the five setters
  // has to cut.
  const std::string long_text(80, 'x');
  VNSETUSERFIRST(h(), long_text.c_str());
  VNSETUSERTITLE(h(), long_text.c_str());
  VNSETUSERCOMPANY(h(), long_text.c_str());
  VNSETUSERSTATE(h(), long_text.c_str());
  VNSETUSERNETID(h(), long_text.c_str());
  char buffer[100];
  for (const auto& [name, capacity] : capacities) {
    const ventarw::UserField& field = *ventarw::find_user_field(name);
    // A capacity includes the terminating null and a width does not: FIRST is read with 20 and
    // holds 19.
    EXPECT_EQ(field.width, capacity - 1) << name;
    const ventarw::UserRecord record = *store.find_user(20);
    // Looks at the stored record itself, so the cut is shown to happen on setting and not on
    // reading back.
    EXPECT_EQ((record.*field.text).size(), field.width) << name;
  }
  VNGETUSERSTATE(h(), buffer, 3);
  EXPECT_STREQ(buffer, "xx");
  VNGETUSERFIRST(h(), buffer, 20);
  EXPECT_EQ(std::string(buffer), std::string(19, 'x'));
}

TEST_F(UserCalls, NumbersKeepTheirWidth) {
  // This value is above the signed 32-bit range, and 65535 is the largest 16-bit one. Both must
  // come back unsigned and whole.
  VNSETUSERBALANCE(h(), 0xFFFFFFF4);
  VNSETUSERTOTALCALL(h(), 65535);
  EXPECT_EQ(VNGETUSERBALANCE(h()), 0xFFFFFFF4u);
  EXPECT_EQ(VNGETUSERTOTALCALL(h()), 65535);
  EXPECT_EQ(VNGETUSERREVENUE(h()), 0u);
  EXPECT_EQ(store.find_user(20)->FIRST, "Ann") << "other fields are kept";
}

TEST_F(UserCalls, AUserTheStoreLacksReadsEmptyAndKeepsNothing) {
  ventarw::Slot& stranger = host.open_slot(99, "");
  char buffer[20] = "old";
  // The number comes from the slot, so it is known even though the store has no record for it.
  EXPECT_EQ(VNGETUSERID(stranger.handle()), 99u);
  EXPECT_STREQ(VNGETUSERFIRST(stranger.handle(), buffer, sizeof buffer), "");
  VNSETUSERBALANCE(stranger.handle(), 5);
  const char* text = "Zed";
  // This compares pointers: the setter returns the text it was given even when there is no record
  // to put it in. The calls must not create that record either, as the next check shows.
  EXPECT_EQ(VNSETUSERFIRST(stranger.handle(), text), text);
  EXPECT_FALSE(store.find_user(99).has_value());
  EXPECT_EQ(VNGETUSERBALANCE(stranger.handle()), 0u);
}

TEST_F(UserCalls, StoreCutsTextsOnSave) {
  ventarw::UserRecord long_names;
  long_names.ID = 7;
  long_names.FIRST = std::string(30, 'f');
  long_names.STATE = "Oslo";
  // Saves straight to the store, past the host functions, so the store must cut by itself: 30
  // characters become 19, and "Oslo" becomes "Os".
  store.save_user(long_names);
  EXPECT_EQ(store.find_user(7)->FIRST, std::string(19, 'f'));
  EXPECT_EQ(store.find_user(7)->STATE, "Os");
  EXPECT_EQ(store.lowest_user_id(), 7u);
  // The ids come in ascending order although 7 was saved after 20.
  EXPECT_EQ(store.user_ids(), (std::vector<std::uint32_t>{7, 20}));
  EXPECT_FALSE(ventarw::MemoryStore().lowest_user_id().has_value());
}

TEST_F(UserCalls, SettingsGetters) {
  ventarw::Settings settings;
  settings.system_name = std::string(100, 's');
  settings.page_from = 545;
  settings.page_to = 1439;
  settings.credit_card = "Visa";
  settings.adult_age = 21;
  settings.time_zone = "CET";
  store.save_settings(settings);
  char buffer[256];
  EXPECT_EQ(std::string(VNGETSYSSYSTEMNAME(h(), buffer, 80)), std::string(79, 's'));
  // A buffer of 200 would hold all 100 characters, so getting 79 shows that the saved setting was
  // shortened, not the copy.
  EXPECT_EQ(std::string(VNGETSYSSYSTEMNAME(h(), buffer, 200)), std::string(79, 's')) << "cut on store";
  EXPECT_STREQ(VNGETSYSCREDITCARD(h(), buffer, 200), "Visa");
  EXPECT_STREQ(VNGETSYSTIMEZONE(h(), buffer, 80), "CET");
  EXPECT_EQ(VNGETSYSPAGEFROM(h()), 545);
  EXPECT_EQ(VNGETSYSPAGETO(h()), 1439);
  EXPECT_EQ(VNGETSYSADULTAGE(h()), 21);
  // A fresh object, not the settings saved above, so these are the formats that hold when nothing
  // is set.
  const ventarw::Settings defaults;
  EXPECT_EQ(defaults.long_date_format, "dddd, MMMM d, yyyy");
  EXPECT_EQ(defaults.short_date_format, "M/d/yyyy");
  EXPECT_EQ(defaults.time_format, "h:mm tt");
  EXPECT_EQ(ventarw::find_setting("CREDITCARD")->width, 199);
}

}  // namespace
