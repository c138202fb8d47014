// What each entry point answers where the module leaves the event to
// Plugin's defaults, one table for every test that calls them: linked into
// the test program, loaded from brenvik.so, loaded from BRENVIK.DLL. A slot
// whose scripts are missing gets the Questionnaire's answers; a slot the
// host holds no object for gets the frame's own.
#pragma once

#include "emulator/core/host.h"
#include "emulator/core/module.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

struct EntryDefault {
  const char* id;
  unsigned (*call)(const ventarw::EntryTable& e, LPSLOT slot);
  unsigned questionnaire;  // with the module's object, its scripts missing
  unsigned no_object;      // when VNGETPOINTER gives no object
};

namespace entry_defaults {

inline char text[VN_VERIFY_TEXT_SIZE] = "";
inline char unique[8] = "";
inline std::uint8_t bytes[4] = {2, 0, 0, 0};
inline VS_FIXEDFILEINFO info{};

}  // namespace entry_defaults

// clang-format off
// Columns: id, the call, its answer with the questionnaire, without an object.
inline const EntryDefault kEntryDefaults[] = {
    {"PLUGUNIQUE",            [](const ventarw::EntryTable& e, LPSLOT s) { return static_cast<unsigned>(e.PLUGUNIQUE(s, "x", entry_defaults::unique)); }, 0, 0},
    {"PLUGBUTTON",            [](const ventarw::EntryTable& e, LPSLOT s) { return unsigned{e.PLUGBUTTON(s, 1)}; }, 1, 1},
    {"PLUGMOUSE",             [](const ventarw::EntryTable& e, LPSLOT s) { return unsigned{e.PLUGMOUSE(s, 1, 2, 3)}; }, 1, 1},
    {"PLUGRECEIVE",           [](const ventarw::EntryTable& e, LPSLOT s) { return unsigned{e.PLUGRECEIVE(s, entry_defaults::bytes, 4, 9)}; }, 1, 1},
    {"PLUGCOMMAND",           [](const ventarw::EntryTable& e, LPSLOT s) { return unsigned{e.PLUGCOMMAND(s, entry_defaults::bytes, 4)}; }, 2, 2},
    {"PLUGDATA",              [](const ventarw::EntryTable& e, LPSLOT s) { return static_cast<unsigned>(e.PLUGDATA(s, 5, entry_defaults::bytes)); }, 0, 0},
    {"PLUGNEXTDLL",           [](const ventarw::EntryTable& e, LPSLOT s) { return static_cast<unsigned>(e.PLUGNEXTDLL(s, entry_defaults::text, 1, entry_defaults::text, 1)); }, 0, 0},
    {"PLUGDLLSIZE",           [](const ventarw::EntryTable& e, LPSLOT s) { return unsigned{e.PLUGDLLSIZE(s)}; }, 0, 0},
    {"PLUGDLLVERIFY curOS 0", [](const ventarw::EntryTable& e, LPSLOT s) { return unsigned{e.PLUGDLLVERIFY(s, 0, &entry_defaults::info, entry_defaults::text, entry_defaults::text, entry_defaults::text, entry_defaults::text)}; }, 5, 5},
    {"PLUGDLLVERIFY curOS 1", [](const ventarw::EntryTable& e, LPSLOT s) { return unsigned{e.PLUGDLLVERIFY(s, 1, &entry_defaults::info, entry_defaults::text, entry_defaults::text, entry_defaults::text, entry_defaults::text)}; }, 1, 1},
    {"PLUGBROADCAST",         [](const ventarw::EntryTable& e, LPSLOT s) { return unsigned{e.PLUGBROADCAST(s, entry_defaults::bytes, 4)}; }, 1, 1},
    {"PLUGPROCESS",           [](const ventarw::EntryTable& e, LPSLOT s) { return unsigned{e.PLUGPROCESS(s)}; }, 2, 0},
    {"PLUGDIALOG",            [](const ventarw::EntryTable& e, LPSLOT s) { return unsigned{e.PLUGDIALOG(s, 1)}; }, 2, 2},
    {"WEP",                   [](const ventarw::EntryTable& e, LPSLOT) { return static_cast<unsigned>(e.WEP(0)); }, 1, 1},
    {"LIBMAIN",               [](const ventarw::EntryTable& e, LPSLOT) { return static_cast<unsigned>(e.LIBMAIN(nullptr, 0, 0, nullptr)); }, 1, 1},
    {"LIBMAIN with a heap",   [](const ventarw::EntryTable& e, LPSLOT) { return static_cast<unsigned>(e.LIBMAIN(nullptr, 0, 4096, nullptr)); }, 1, 1},
};
// clang-format on

// The void entry points, called for their lack of effect.
inline void call_void_entries(const ventarw::EntryTable& e, LPSLOT s) {
  RECT rect{};
  e.PLUGACTIVATE(s, 1);
  e.PLUGPAINT(s, nullptr, 0, &rect);
  e.PLUGRESIZE(s, 10, 10);
}

// A slot's whole life through a loaded module with the questionnaire's
// object and its scripts missing: PLUGTYPE's title and caption, every
// default answer, PLUGDESTROY. The slot is the host's, its module `e`.
inline void expect_a_life_of_defaults(ventarw::Host& host, ventarw::Slot& slot, const ventarw::EntryTable& e) {
  slot.argline = "missing.dlg,missing.res";
  ventarw::Host::CurrentSlot current(host, slot);
  char title[VN_TITLE_SIZE];
  std::memset(title, 'x', sizeof title);
  EXPECT_EQ(e.PLUGTYPE(slot.handle(), title), 1);
  EXPECT_STREQ(title, "");
  EXPECT_EQ(slot.caption, "Dantrel");
  ASSERT_NE(slot.object, nullptr);
  for (const EntryDefault& row : kEntryDefaults) EXPECT_EQ(row.call(e, slot.handle()), row.questionnaire) << row.id;
  call_void_entries(e, slot.handle());
  EXPECT_FALSE(slot.dialog.show_requested());
  e.PLUGDESTROY(slot.handle());
}
