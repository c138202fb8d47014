// The dialog model as modules use it through the host functions: sorted list
// boxes, selection, drop-down lists, edit boxes, check boxes and radio
// buttons, and the capacity rule of every text getter.
#include "emulator/core/dialog.h"
#include "host_fixture.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kSingleList = 0x50A10003;  // LBS_SORT
constexpr std::uint32_t kMultiList = 0x50A1000B;   // LBS_SORT | LBS_MULTIPLESEL
constexpr std::uint32_t kPlainList = 0x50A10001;   // no LBS_SORT
constexpr std::uint32_t kRadio = 0x50010009;
constexpr std::uint32_t kGroup = 0x50020000;

using DialogCalls = HostTest;

std::vector<std::string> entries(const ventarw::Slot& slot, std::uint16_t id) { return slot.dialog.find(id)->entries; }

TEST_F(DialogCalls, SortedListsIgnoreCaseAndKeepTiesInOrder) {
  struct Case {
    const char* id;
    std::uint32_t style;
    std::vector<std::string> added;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"case-insensitive", kSingleList, {"pear", "Apple", "banana"}, {"Apple", "banana", "pear"}},
      {"ties in insertion order", kSingleList, {"b", "B", "a", "b"}, {"a", "b", "B", "b"}},
      {"empty entries first", kMultiList, {"x", "", "X"}, {"", "x", "X"}},
      {"unsorted keeps file order", kPlainList, {"pear", "Apple"}, {"pear", "Apple"}},
  };
  for (const Case& c : cases) {
    VNITEMLISTBOX(h(), 1001, 0, 0, 50, 50, c.style);
    for (const std::string& e : c.added) VNLBADDSTRING(h(), 1001, e.c_str());
    EXPECT_EQ(entries(*slot, 1001), c.shown) << c.id;
    slot->dialog = {};
  }
}

TEST_F(DialogCalls, ListSelectModes) {
  struct Case {
    const char* id;
    std::uint32_t style;
    std::uint16_t how;
    std::uint16_t selected;
    std::uint16_t count;
  };
  const Case cases[] = {
      {"0 single: first", kSingleList, 0, 0, 1},       {"1 single: first", kSingleList, 1, 0, 1},
      {"2 single: none", kSingleList, 2, 65535, 0},    {"0 multi: first only", kMultiList, 0, 0, 1},
      {"1 multi: all", kMultiList, 1, 0, 3},           {"2 multi: none", kMultiList, 2, 65535, 0},
      {"3 ignored keeps state", kMultiList, 3, 1, 1},
  };
  for (const Case& c : cases) {
    VNITEMLISTBOX(h(), 1002, 0, 0, 50, 50, c.style);
    for (const char* e : {"a", "b", "c"}) VNLBADDSTRING(h(), 1002, e);
    slot->dialog.find(1002)->selected = {false, true, false};
    slot->dialog.find(1002)->top = 2;
    VNLBSELECT(h(), 1002, c.how);
    EXPECT_EQ(VNGETSELECTED(h(), 1002), c.selected) << c.id;
    EXPECT_EQ(VNGETSELCOUNT(h(), 1002), c.count) << c.id;
    EXPECT_EQ(slot->dialog.find(1002)->top, c.how <= 2 ? 0 : 2) << c.id;
    slot->dialog = {};
  }
}

TEST_F(DialogCalls, SelectionListIsAscendingAndBounded) {
  VNITEMLISTBOX(h(), 1003, 0, 0, 50, 50, kMultiList);
  for (const char* e : {"d", "c", "b", "a"}) VNLBADDSTRING(h(), 1003, e);
  slot->dialog.find(1003)->selected = {true, false, true, true};
  std::uint16_t positions[4] = {9, 9, 9, 9};
  EXPECT_EQ(VNGETSELLIST(h(), 1003, positions, 2), 2);
  EXPECT_EQ(positions[0], 0);
  EXPECT_EQ(positions[1], 2);
  EXPECT_EQ(positions[2], 9) << "written past the count";
  EXPECT_EQ(VNGETSELLIST(h(), 1003, positions, 4), 3);
  EXPECT_EQ(positions[2], 3);
  EXPECT_EQ(VNGETSELLIST(h(), 1003, nullptr, 4), 0);
  EXPECT_EQ(VNGETSELLIST(h(), 4242, positions, 4), 0);
  EXPECT_EQ(VNGETSELCOUNT(h(), 4242), 0);
  EXPECT_EQ(VNGETSELECTED(h(), 4242), 65535);
}

TEST_F(DialogCalls, SelectionFollowsTheEntryWhenASortedListGrows) {
  VNITEMLISTBOX(h(), 1004, 0, 0, 50, 50, kSingleList);
  VNLBADDSTRING(h(), 1004, "m");
  VNLBSELECT(h(), 1004, 0);
  VNLBADDSTRING(h(), 1004, "a");
  EXPECT_EQ(VNGETSELECTED(h(), 1004), 1);
}

TEST_F(DialogCalls, ComboKeepsOrderAndStartsUnselected) {
  VNITEMCOMBOBOX(h(), 1005, 0, 0, 50, 50, 0x50210003);
  for (const char* e : {"Zulu", "alpha"}) VNCBADDSTRING(h(), 1005, e);
  char text[32] = "unchanged";
  VNGETTEXT(h(), 1005, text, sizeof text);
  EXPECT_STREQ(text, "") << "nothing selected gives the empty text";
  EXPECT_EQ(VNGETSELECTED(h(), 1005), 65535);
  EXPECT_EQ(entries(*slot, 1005), (std::vector<std::string>{"Zulu", "alpha"}));
  slot->dialog.find(1005)->selected = {false, true};
  VNGETTEXT(h(), 1005, text, sizeof text);
  EXPECT_STREQ(text, "alpha");
}

TEST_F(DialogCalls, EditTextLimitAndUnknownIds) {
  VNITEMEDIT(h(), 1006, 0, 0, 50, 13, 0x50811044);
  VNLIMITTEXT(h(), 1006, 30);
  VNSETSTRING(h(), 1006, "first");
  EXPECT_EQ(slot->dialog.find(1006)->limit, 30);
  char text[32] = "kept";
  VNGETTEXT(h(), 4242, text, sizeof text);
  EXPECT_STREQ(text, "kept") << "an unknown id leaves the buffer";
  VNGETTEXT(h(), 1006, text, sizeof text);
  EXPECT_STREQ(text, "first");
  VNITEMBUTTON(h(), 1, 0, 0, 40, 15, 0x50010001, "OK");
  VNGETTEXT(h(), 1, text, sizeof text);
  EXPECT_STREQ(text, "OK") << "a button gives its caption";
}

TEST_F(DialogCalls, TextGettersCountTheTerminatingZero) {
  VNITEMEDIT(h(), 1007, 0, 0, 50, 13, 0x50811044);
  VNSETSTRING(h(), 1007, "abcdef");
  struct Case {
    std::uint16_t capacity;
    const char* expected;
  };
  const Case cases[] = {{0, "########"}, {1, ""}, {4, "abc"}, {6, "abcde"}, {7, "abcdef"}, {8, "abcdef"}};
  for (const Case& c : cases) {
    char buffer[9] = "########";
    VNGETTEXT(h(), 1007, buffer, c.capacity);
    EXPECT_STREQ(buffer, c.expected) << "capacity " << c.capacity;
    const std::size_t written = c.capacity == 0 ? 0 : std::min<std::size_t>(c.capacity, 7);
    for (std::size_t i = written; i < 8; ++i) EXPECT_EQ(buffer[i], '#') << "capacity " << c.capacity << ", byte " << i;
  }
  char user[4];
  VNGETUSERHANDLE(h(), user, sizeof user);
  EXPECT_STREQ(user, "ann");
  char args[5];
  VNARGS(h(), args, sizeof args);
  EXPECT_STREQ(args, "a.dl");
}

TEST_F(DialogCalls, CheckStates) {
  VNITEMBORCHECK(h(), 1008, 0, 0, 50, 8, 0x50010003, "Box");
  VNITEMBORRADIO(h(), 1009, 0, 0, 50, 8, kRadio, "One");
  VNITEMBORRADIO(h(), 1010, 0, 0, 50, 8, kRadio, "Two");
  VNITEMEDIT(h(), 1011, 0, 0, 50, 13, 0x50811044);
  VNSETCHECK(h(), 1009);
  VNSETCHECK(h(), 1010);
  VNSETCHECK(h(), 1011);
  EXPECT_EQ(VNGETCHECK(h(), 1008), 0);
  EXPECT_EQ(VNGETCHECK(h(), 1009), 1) << "VNSETCHECK checks only the button it names";
  EXPECT_EQ(VNGETCHECK(h(), 1010), 1);
  EXPECT_EQ(VNGETCHECK(h(), 1011), 0) << "an edit box is never checked";
  EXPECT_EQ(VNGETCHECK(h(), 4242), 0);
}

TEST_F(DialogCalls, GroupsRunFromOneGroupItemToTheNext) {
  ventarw::Dialog& d = slot->dialog;
  const std::uint32_t styles[] = {kRadio, kGroup, kRadio, kRadio, kGroup, kRadio, kGroup};
  for (std::uint32_t style : styles) d.add_item(ventarw::ItemKind::Radio, 0, {}, style, "");
  const std::pair<std::size_t, std::size_t> expected[] = {{0, 1}, {1, 4}, {1, 4}, {1, 4}, {4, 6}, {4, 6}, {6, 7}};
  for (std::size_t i = 0; i < std::size(styles); ++i) EXPECT_EQ(d.group_of(i), expected[i]) << "item " << i;
}

TEST_F(DialogCalls, NewDialogKeepsEarlierItems) {
  VNITEMEDIT(h(), 1012, 0, 0, 50, 13, 0x50811044);
  VNNEWDIALOG(h(), "Survey", 10, 10, 200, 150);
  VNNEWDIALOG(h(), "Again", 1, 2, 3, 4);
  EXPECT_EQ(slot->dialog.caption(), "Again");
  EXPECT_EQ(slot->dialog.rect(), (ventarw::Rect{1, 2, 3, 4}));
  EXPECT_EQ(slot->dialog.items().size(), 1u);
  EXPECT_FALSE(slot->dialog.show_requested());
  VNEXECDIALOG(h());
  EXPECT_TRUE(slot->dialog.show_requested());
}

}  // namespace
