// The dialog model as modules use it through the host functions: sorted list
// boxes, selection, drop-down lists, edit boxes, check boxes and radio
// buttons, and the capacity rule of every text getter.
#include "emulator/core/dialog.h"
#include "host_fixture.h"

#include <algorithm>
#include <random>

namespace {

// Drives one slot's dialog through the VN calls and checks the result both through the getters and
// by reading slot->dialog directly. The table tests build the same control ids again for each case
// and reset the dialog in between, so no case sees the items of the one before. The sorted list
// tests replay one script of steps into a host list box and into ReferenceList, then compare
// entries and selection. The last two tests leave the calls behind: one checks that Dialog copies
// share their state until a change, the other that a copied DialogItem owns its lists.
constexpr std::uint32_t kSingleList = 0x50A10003;  // LBS_SORT
constexpr std::uint32_t kMultiList = 0x50A1000B;   // LBS_SORT | LBS_MULTIPLESEL
constexpr std::uint32_t kPlainList = 0x50A10001;   // no LBS_SORT
constexpr std::uint32_t kRadio = 0x50010009;
constexpr std::uint32_t kGroup = 0x50020000;

using DialogCalls = HostTest;

// The id must name an item already added, because the result of find is used unchecked. The list
// comes back by value, so it stays valid when the dialog is reset.
std::vector<std::string> entries(const ventarw::Slot& slot, std::uint16_t id) {
  return slot.dialog.find(id)->entries();
}

TEST_F(DialogCalls, SortedListsIgnoreCaseAndKeepTiesInOrder) {
  struct Case {
    const char* id;
    std::uint32_t style;
    std::vector<std::string> added;
    std::vector<std::string> shown;
  };
  // In the ties case, "b", "B" and the second "b" compare equal, so they keep the order of their
  // calls after "a": a, b, B, b.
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
    // Each case adds id 1001 again with its own style, so the item of the previous case has to be
    // gone first.
    slot->dialog = {};
  }
}

TEST_F(DialogCalls, ListSelectModes) {
  struct Case {
    const char* id;
    std::uint32_t style;
    // 0 selects the first entry, 1 selects all in a multiple list but just the first in a single
    // one, 2 clears, and 3 changes nothing.
    std::uint16_t how;
    // The lowest selected position, or 65535 when nothing is selected.
    std::uint16_t selected;
    std::uint16_t count;
  };
  const Case cases[] = {
      // clang-format off
      {"0 single: first", kSingleList, 0, 0, 1},       {"1 single: first", kSingleList, 1, 0, 1},
      {"2 single: none", kSingleList, 2, 65535, 0},    {"0 multi: first only", kMultiList, 0, 0, 1},
      {"1 multi: all", kMultiList, 1, 0, 3},           {"2 multi: none", kMultiList, 2, 65535, 0},
      {"3 ignored keeps state", kMultiList, 3, 1, 1},
      // clang-format on
  };
  for (const Case& c : cases) {
    VNITEMLISTBOX(h(), 1002, 0, 0, 50, 50, c.style);
    for (const char* e : {"a", "b", "c"}) VNLBADDSTRING(h(), 1002, e);
    // The middle entry is selected and top is moved off 0 beforehand, so a call that does nothing
    // can be told from one that resets. For how = 3 the state must still read position 1, count 1
    // and top 2.
    slot->dialog.find(1002)->edit_selected() = {false, true, false};
    slot->dialog.find(1002)->top = 2;
    VNLBSELECT(h(), 1002, c.how);
    EXPECT_EQ(VNGETSELECTED(h(), 1002), c.selected) << c.id;
    EXPECT_EQ(VNGETSELCOUNT(h(), 1002), c.count) << c.id;
    // Clearing the selection with 2 also brings top back to 0; only the ignored value leaves it at
    // 2.
    EXPECT_EQ(slot->dialog.find(1002)->top, c.how <= 2 ? 0 : 2) << c.id;
    slot->dialog = {};
  }
}

TEST_F(DialogCalls, SelectionListIsAscendingAndBounded) {
  VNITEMLISTBOX(h(), 1003, 0, 0, 50, 50, kMultiList);
  for (const char* e : {"d", "c", "b", "a"}) VNLBADDSTRING(h(), 1003, e);
  // The flags go by shown position, not by order of adding: the list now reads a, b, c, d, so
  // positions 0, 2 and 3 (a, c and d) are selected.
  slot->dialog.find(1003)->edit_selected() = {true, false, true, true};
  std::uint16_t positions[4] = {9, 9, 9, 9};
  // With three entries selected and room for two, the result is the number written, not the number
  // selected, and the third element keeps its 9.
  EXPECT_EQ(VNGETSELLIST(h(), 1003, positions, 2), 2);
  EXPECT_EQ(positions[0], 0);
  EXPECT_EQ(positions[1], 2);
  EXPECT_EQ(positions[2], 9) << "written past the count";
  EXPECT_EQ(VNGETSELLIST(h(), 1003, positions, 4), 3);
  EXPECT_EQ(positions[2], 3);
  // A null array gives 0 here, and so does an unknown id on the next line.
  EXPECT_EQ(VNGETSELLIST(h(), 1003, nullptr, 4), 0);
  EXPECT_EQ(VNGETSELLIST(h(), 4242, positions, 4), 0);
  EXPECT_EQ(VNGETSELCOUNT(h(), 4242), 0);
  EXPECT_EQ(VNGETSELECTED(h(), 4242), 65535);
}

TEST_F(DialogCalls, SelectionFollowsTheEntryWhenASortedListGrows) {
  VNITEMLISTBOX(h(), 1004, 0, 0, 50, 50, kSingleList);
  VNLBADDSTRING(h(), 1004, "m");
  VNLBSELECT(h(), 1004, 0);
  // "a" sorts before the selected "m" and pushes it from position 0 to 1, and the selection has to
  // move along with it.
  VNLBADDSTRING(h(), 1004, "a");
  EXPECT_EQ(VNGETSELECTED(h(), 1004), 1);
}

// A sorted list box as it was filled one insertion at a time: each entry goes
// after every entry that does not sort after it. The host fills its lists
// another way, and must show the same lists.
struct ReferenceList {
  // Has to be set before the first select, which reads it to tell all from first only.
  bool multiple = false;
  std::vector<std::string> entries;
  // One flag per entry at the same index; add inserts into both vectors so that they never drift
  // apart.
  std::vector<bool> selected;

  // Walks back from the end and stops at the first entry the text does not sort before. The strict
  // comparison puts ties last: adding "b" to a, b, B compares equal to B at once, so it lands at
  // position 3.
  void add(const std::string& text) {
    std::size_t at = entries.size();
    while (at > 0 && lstrcmpiA(text.c_str(), entries[at - 1].c_str()) < 0) --at;
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), text);
    // The new flag goes in unselected at the entry's own position, which shifts the later flags
    // and so keeps each selection on its entry.
    selected.insert(selected.begin() + static_cast<std::ptrdiff_t>(at), false);
  }
  void select(std::uint16_t how) {
    if (how > 2) return;
    // Clears every flag, except that how = 1 on a multiple list sets them all. A single list with
    // how = 1 is left clear here and gets its first entry on the next line, just as with how = 0.
    std::fill(selected.begin(), selected.end(), how == 1 && multiple);
    if (how != 2 && !selected.empty()) selected[0] = true;
  }
  // Positions come out ascending because the flags are walked in index order, the order
  // VNGETSELLIST is expected to write.
  std::vector<std::uint16_t> positions() const {
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i < selected.size(); ++i)
      if (selected[i]) out.push_back(static_cast<std::uint16_t>(i));
    return out;
  }
};

// One step of a script: add a text, select (VNLBSELECT how), pick the entry at
// a position besides those selected, or read the list back.
struct ListStep {
  enum { Add, Select, Pick, Read } op;
  std::string text;
  // The how of a Select or the position of a Pick; Add and Read do not use it.
  std::uint16_t value = 0;
};

std::vector<ListStep> adds(const std::vector<std::string>& texts) {
  std::vector<ListStep> steps;
  for (const std::string& t : texts) steps.push_back({ListStep::Add, t, 0});
  return steps;
}

std::vector<ListStep> reversed_run(int n) {
  std::vector<std::string> texts;
  for (int i = n; i > 0; --i) texts.push_back("line " + std::to_string(100000 + i));
  return adds(texts);
}

// Short texts over an alphabet of case twins, high bytes and nothing, so
// that ties and empty entries are frequent, with selections and reads mixed in.
std::vector<ListStep> random_run(unsigned seed, int n) {
  static const char* const kPieces[] = {"a", "A", "b", "B", "\xE9", "\xC9", "\x80", "\xFF", "z", "_", " "};
  // A fixed seed yields the same script on every run, so a step number in a failure message can be
  // reproduced.
  std::mt19937 random(seed);
  std::vector<ListStep> steps;
  for (int i = 0; i < n; ++i) {
    // One roll in twenty each goes to Select, Pick and Read; the other seventeen add a text.
    const auto roll = random() % 20;
    if (roll == 0) {
      // Gives 0 to 3, so the value that select ignores is tried as well.
      steps.push_back({ListStep::Select, "", static_cast<std::uint16_t>(random() % 4)});
    } else if (roll == 1) {
      // At most i texts have been added by now, so the position can lie past the end of the list.
      // The test skips such a pick on both sides.
      steps.push_back({ListStep::Pick, "", static_cast<std::uint16_t>(random() % (i + 1))});
    } else if (roll == 2) {
      steps.push_back({ListStep::Read, "", 0});
    } else {
      std::string text;
      // The count is drawn once, from 0 to 3 pieces; 0 leaves the text empty.
      for (auto k = random() % 4; k > 0; --k) text += kPieces[random() % std::size(kPieces)];
      steps.push_back({ListStep::Add, text, 0});
    }
  }
  return steps;
}

// Takes the left script by value and appends to it, so chained scripts run from left to right and
// the named one-step scripts stay unchanged.
std::vector<ListStep> operator+(std::vector<ListStep> a, const std::vector<ListStep>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(DialogCalls, SortedListsMatchOneInsertionAtATime) {
  const std::vector<ListStep> read = {{ListStep::Read, "", 0}};
  const std::vector<ListStep> select_first = {{ListStep::Select, "", 0}};
  const std::vector<ListStep> select_all = {{ListStep::Select, "", 1}};
  // Position 3 is the fourth entry, so the script before it must have added at least four for the
  // pick to count.
  const std::vector<ListStep> pick_middle = {{ListStep::Pick, "", 3}};
  struct Case {
    const char* id;
    std::uint32_t style;
    std::vector<ListStep> steps;
  };
  // In "selection moves with its entry", the selected "m" starts at 0. After "a", "b" and "M" the
  // list is a, b, m, M, n with the selection at 2, and after "A" and "m" it is a, A, b, m, M, m, n
  // with the selection at 3.
  const Case cases[] = {
      {"reverse order", kSingleList, reversed_run(2000)},
      {"in order", kSingleList, adds({"a", "b", "c", "d", "e"})},
      {"ties in case", kSingleList, adds({"b", "B", "a", "A", "b", "a", "B"})},
      {"equal strings around a selection", kSingleList,
       adds({"x", "x", "x", "x", "x"}) + pick_middle + adds({"x", "X", "x"}) + read + adds({"x"})},
      {"empty strings", kMultiList, adds({"", "b", "", "B", ""}) + select_all + adds({"", "a", ""})},
      {"high bytes", kSingleList, adds({"\xE9", "\xC9", "Z", "z", "\x80", "\xFF", "", "\xE9t\xE9", "\xC9T\xC9"})},
      {"selection moves with its entry", kSingleList,
       adds({"m", "n"}) + select_first + adds({"a", "b", "M"}) + read + adds({"A", "m"})},
      {"reads between runs", kMultiList, reversed_run(50) + select_all + read + reversed_run(60) + pick_middle},
      {"random single 1", kSingleList, random_run(1, 3000)},
      {"random single 2", kSingleList, random_run(2, 3000)},
      {"random multiple 3", kMultiList, random_run(3, 3000)},
      {"random multiple 4", kMultiList, random_run(4, 3000)},
  };
  for (const Case& c : cases) {
    VNITEMLISTBOX(h(), 1013, 0, 0, 50, 50, c.style);
    // A second sorted list filled in step keeps its own order.
    VNITEMLISTBOX(h(), 1014, 0, 0, 50, 50, kSingleList);
    ReferenceList reference;
    reference.multiple = (c.style & ventarw::kStyleListMultiple) != 0;
    // Gets the adds but no selections, so it stays a single list and only its entries are
    // compared.
    ReferenceList twin;
    std::size_t step_number = 0;
    // Captures by reference, so each call sees the reference lists and the step number as they are
    // at that moment.
    const auto compare = [&] {
      const std::string where = std::string(c.id) + ", after step " + std::to_string(step_number);
      // One element more than there are entries, so a position too many would show up, and the
      // array is not empty even for an empty list. The filler 9999 is larger than any position
      // these scripts can reach.
      std::vector<std::uint16_t> positions(reference.entries.size() + 1, 9999);
      const std::uint16_t written =
          VNGETSELLIST(h(), 1013, positions.data(), static_cast<std::uint16_t>(positions.size()));
      positions.resize(written);
      EXPECT_EQ(positions, reference.positions()) << where;
      const std::vector<std::uint16_t> expected = reference.positions();
      EXPECT_EQ(VNGETSELECTED(h(), 1013), expected.empty() ? 65535 : expected.front()) << where;
      EXPECT_EQ(VNGETSELCOUNT(h(), 1013), expected.size()) << where;
      EXPECT_EQ(entries(*slot, 1013), reference.entries) << where;
      EXPECT_EQ(entries(*slot, 1014), twin.entries) << where;
    };
    for (const ListStep& step : c.steps) {
      // Counted before the step is carried out, so messages number the steps from 1.
      ++step_number;
      switch (step.op) {
        case ListStep::Add:
          VNLBADDSTRING(h(), 1013, step.text.c_str());
          reference.add(step.text);
          VNLBADDSTRING(h(), 1014, step.text.c_str());
          twin.add(step.text);
          break;
        case ListStep::Select:
          VNLBSELECT(h(), 1013, step.value);
          reference.select(step.value);
          break;
        case ListStep::Pick:
          // Both sides skip a position past the end, since indexing the flags there would be out
          // of bounds.
          if (step.value < reference.selected.size()) {
            // Sets the flag directly and leaves the others alone, so even a single list can hold
            // several selected entries, and all of them must move correctly as the list grows.
            slot->dialog.find(1013)->edit_selected()[step.value] = true;
            reference.selected[step.value] = true;
          }
          break;
        case ListStep::Read:
          compare();
          break;
      }
    }
    // Scripts without a Read step are compared only here, after all their adds.
    compare();
    slot->dialog = {};
  }
}

TEST_F(DialogCalls, ComboKeepsOrderAndStartsUnselected) {
  VNITEMCOMBOBOX(h(), 1005, 0, 0, 50, 50, 0x50210003);
  for (const char* e : {"Zulu", "alpha"}) VNCBADDSTRING(h(), 1005, e);
  // The old content shows that the getter really writes an empty text when nothing is selected,
  // instead of leaving the buffer as it was.
  char text[32] = "unchanged";
  VNGETTEXT(h(), 1005, text, sizeof text);
  EXPECT_STREQ(text, "") << "nothing selected gives the empty text";
  EXPECT_EQ(VNGETSELECTED(h(), 1005), 65535);
  EXPECT_EQ(entries(*slot, 1005), (std::vector<std::string>{"Zulu", "alpha"}));
  // The flags are set by position in the order of adding, so the second one selects "alpha", and
  // the combo box then gives that entry as its text.
  slot->dialog.find(1005)->edit_selected() = {false, true};
  VNGETTEXT(h(), 1005, text, sizeof text);
  EXPECT_STREQ(text, "alpha");
}

TEST_F(DialogCalls, EditTextLimitAndUnknownIds) {
  VNITEMEDIT(h(), 1006, 0, 0, 50, 13, 0x50811044);
  VNLIMITTEXT(h(), 1006, 30);
  VNSETSTRING(h(), 1006, "first");
  EXPECT_EQ(slot->dialog.find(1006)->limit, 30);
  // Unlike a combo box without a selection, an unknown id must write nothing at all, not even a
  // terminating zero.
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
    // The size of the buffer including the terminating zero: 4 has room for "abc" and the zero,
    // and 7 is the first that holds all of "abcdef".
    std::uint16_t capacity;
    const char* expected;
  };
  const Case cases[] = {{0, "########"}, {1, ""}, {4, "abc"}, {6, "abcde"}, {7, "abcdef"}, {8, "abcdef"}};
  for (const Case& c : cases) {
    // Filled anew for each case, so every '#' still there afterwards is a byte the getter did not
    // touch.
    char buffer[9] = "########";
    VNGETTEXT(h(), 1007, buffer, c.capacity);
    EXPECT_STREQ(buffer, c.expected) << "capacity " << c.capacity;
    // The text and its zero take 7 bytes, so at most that many may change. For capacity 4, bytes 0
    // to 3 are written and 4 to 7 must still be '#'.
    const std::size_t written = c.capacity == 0 ? 0 : std::min<std::size_t>(c.capacity, 7);
    for (std::size_t i = written; i < 8; ++i) EXPECT_EQ(buffer[i], '#') << "capacity " << c.capacity << ", byte " << i;
  }
  // Four bytes cut the handle "annie" to three letters and a zero; the five bytes for the
  // arguments below cut "a.dlg,a.res" to "a.dl" in the same way.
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
  // Both radio buttons are checked in turn, and the first must stay checked: this call does not
  // clear its neighbours.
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
  // The group style sits at items 1, 4 and 6, and each of these begins a new group.
  const std::uint32_t styles[] = {kRadio, kGroup, kRadio, kRadio, kGroup, kRadio, kGroup};
  for (std::uint32_t style : styles) d.add_item(ventarw::ItemKind::Radio, 0, {}, style, "");
  // First item and one past the last. Item 0 comes before any group item and forms a group of its
  // own, {0, 1}; items 1 to 3 share {1, 4}; item 6 runs to the end of the list, {6, 7}.
  const std::pair<std::size_t, std::size_t> expected[] = {{0, 1}, {1, 4}, {1, 4}, {1, 4}, {4, 6}, {4, 6}, {6, 7}};
  for (std::size_t i = 0; i < std::size(styles); ++i) EXPECT_EQ(d.group_of(i), expected[i]) << "item " << i;
}

TEST_F(DialogCalls, NewDialogKeepsEarlierItems) {
  VNITEMEDIT(h(), 1012, 0, 0, 50, 13, 0x50811044);
  VNNEWDIALOG(h(), "Survey", 10, 10, 200, 150);
  // The second call replaces caption and rectangle, while the edit box added before either call
  // remains the only item.
  VNNEWDIALOG(h(), "Again", 1, 2, 3, 4);
  EXPECT_EQ(slot->dialog.caption(), "Again");
  EXPECT_EQ(slot->dialog.rect(), (ventarw::Rect{1, 2, 3, 4}));
  EXPECT_EQ(slot->dialog.items().size(), 1u);
  EXPECT_FALSE(slot->dialog.show_requested());
  // Creating a dialog does not ask for it to be shown; only this call sets the flag.
  VNEXECDIALOG(h());
  EXPECT_TRUE(slot->dialog.show_requested());
}

}  // namespace

namespace {

// The copy a caller's page is drawn from is the slot's dialog itself until
// one of them changes: one state between them, and a change is seen only by
// the side that made it, whichever side that is.
TEST_F(DialogCalls, CopiesShareTheStateUntilOneChanges) {
  using ventarw::Dialog;
  struct Case {
    const char* id;
    // A plain function pointer is enough because none of the lambdas captures anything.
    void (*change)(Dialog&);
  };
  // The first three cases change the state through Dialog's own methods, the rest through the
  // references that the non-const find and items hand out. Both ways have to separate the copies.
  const Case cases[] = {
      {"text set", [](Dialog& d) { d.set_string(1002, "typed"); }},
      {"entry added", [](Dialog& d) { d.add_list_string(1001, "apple"); }},
      {"selection", [](Dialog& d) { d.list_select(1001, 0); }},
      {"item by hand", [](Dialog& d) { d.find(1002)->text = "typed"; }},
      {"items by hand", [](Dialog& d) { d.items().back().checked = true; }},
      {"entries by hand", [](Dialog& d) { d.items()[0].edit_entries().push_back("fig"); }},
      {"flags by hand", [](Dialog& d) { d.find(1001)->edit_selected()[1] = true; }},
  };
  for (const Case& c : cases) {
    for (const bool change_copy : {false, true}) {
      slot->dialog = {};
      VNITEMLISTBOX(h(), 1001, 0, 0, 50, 50, kSingleList);
      VNLBADDSTRING(h(), 1001, "pear");
      VNLBADDSTRING(h(), 1001, "Banana");  // waits for its place until read
      VNITEMEDIT(h(), 1002, 0, 60, 50, 13, 0x50810080);
      // Holds the state from before the change, so the untouched side can be compared with it
      // afterwards.
      const Dialog before = slot->dialog;  // another reference, to compare against
      Dialog copy = slot->dialog;
      // Reading through const references selects the const accessors; the non-const ones are how
      // the cases make their changes.
      const Dialog& slot_view = slot->dialog;
      const Dialog& copy_view = copy;
      // Equal addresses of the first item show that both dialogs look at one state, which equal
      // contents alone would not prove.
      EXPECT_EQ(&slot_view.items()[0], &copy_view.items()[0]) << c.id << ": the copy holds a second state";
      EXPECT_EQ(copy_view.find(1001)->entries(), (std::vector<std::string>{"Banana", "pear"})) << c.id;
      Dialog& changed = change_copy ? copy : slot->dialog;
      const Dialog& other = change_copy ? slot_view : copy_view;
      c.change(changed);
      // The side that changed must now have items of its own, whichever of the two it was.
      EXPECT_NE(&slot_view.items()[0], &copy_view.items()[0]) << c.id << (change_copy ? " (copy)" : " (slot)");
      EXPECT_EQ(other.find(1001)->entries(), before.find(1001)->entries()) << c.id;
      EXPECT_EQ(other.find(1001)->selected(), before.find(1001)->selected()) << c.id;
      EXPECT_EQ(other.find(1002)->text, "") << c.id;
      EXPECT_EQ(other.items().back().checked, false) << c.id;
    }
  }
}

}  // namespace

namespace {

// An item's entries and flags are its own: a copied item changes apart from
// the original, an item that never had entries reads as empty, and a list
// moved away leaves nothing shared behind.
TEST(DialogItems, CopiesOwnTheirEntries) {
  ventarw::DialogItem list;
  list.kind = ventarw::ItemKind::ComboBox;
  // Long enough that the string keeps its characters outside the object, so the copy's text is
  // tested with separate storage too.
  list.text = "a caption well past the inline length of a short text";
  list.edit_entries() = {"red", "green"};
  list.edit_selected() = {false, true};
  ventarw::DialogItem copy = list;
  copy.edit_entries().push_back("blue");
  copy.edit_selected()[0] = true;
  copy.text += "!";
  EXPECT_EQ(list.entries(), (std::vector<std::string>{"red", "green"}));
  EXPECT_EQ(list.selected(), (std::vector<bool>{false, true}));
  EXPECT_EQ(list.text, "a caption well past the inline length of a short text");
  EXPECT_EQ(copy.entries(), (std::vector<std::string>{"red", "green", "blue"}));
  // Adding "blue" by hand did not add a flag: the copy has three entries and still two flags. Code
  // that edits the lists directly has to keep their lengths in step itself.
  EXPECT_EQ(copy.selected(), (std::vector<bool>{true, true}));

  copy = list;  // assigned back over a list of its own
  EXPECT_EQ(copy.entries(), list.entries());
  // Equal contents at different addresses: the assignment copied the list and did not share it.
  EXPECT_NE(&copy.entries(), &list.entries());

  const ventarw::DialogItem plain;
  EXPECT_TRUE(plain.entries().empty());
  EXPECT_TRUE(plain.selected().empty());
  EXPECT_TRUE(plain.selection().empty());
  ventarw::DialogItem moved = std::move(copy);
  EXPECT_EQ(moved.entries(), list.entries());
  ventarw::DialogItem emptied = plain;
  // Has to come before moved is overwritten below; the final check shows that emptied keeps its
  // list after its source has lost it.
  emptied = moved;
  moved = plain;  // a list assigned an item without one has none
  EXPECT_TRUE(moved.entries().empty());
  EXPECT_EQ(emptied.selected(), (std::vector<bool>{false, true}));
}

}  // namespace
