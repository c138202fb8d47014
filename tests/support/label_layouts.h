// The layouts the labelling rule is checked on, one table for both front
// ends: each names, for every control, the text that must name it (the web
// page's <label for> or <legend>, the terminal's name of the focused
// control), or none. Rectangles are in dialog units, as a script gives them.
#pragma once

#include "emulator/core/dialog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace label_layouts {

struct Item {
  ventarw::ItemKind kind;
  int number;  // the item number n (control 1000 + n); 0 for texts and markers
  ventarw::Rect rect;
  const char* text;
  std::uint32_t style = 0;
};

struct Named {
  int number;
  const char* name;  // "" where no text names it
};

struct Layout {
  const char* id;
  std::vector<Item> items;
  std::vector<Named> names;
};

using ventarw::ItemKind;
inline constexpr std::uint32_t kRight = 2;  // SS_RIGHT

// Columns: id, the items in script order, the name of each control.
inline const std::vector<Layout> kLayouts = {
    {"label left",
     {{ItemKind::Static, 0, {10, 12, 55, 10}, "Name:"}, {ItemKind::Edit, 1, {70, 10, 100, 13}, ""}},
     {{1, "Name:"}}},
    {"label above",
     {{ItemKind::Static, 0, {10, 10, 60, 10}, "City:"}, {ItemKind::Edit, 1, {10, 22, 100, 13}, ""}},
     {{1, "City:"}}},
    // The check box names itself; the text beside it names nothing, and
    // the box below keeps the text just above it.
    {"text right of a check box",
     {{ItemKind::Check, 1, {10, 10, 80, 8}, "Send me news"},
      {ItemKind::Static, 0, {95, 10, 60, 10}, "(weekly)"},
      {ItemKind::Static, 0, {10, 28, 60, 10}, "Note:"},
      {ItemKind::Edit, 2, {10, 40, 100, 13}, ""}},
     {{1, "Send me news"}, {2, "Note:"}}},
    {"inside a panel",
     {{ItemKind::Shade, 0, {5, 5, 200, 40}, ""},
      {ItemKind::Static, 0, {10, 15, 50, 10}, "Phone:", kRight},
      {ItemKind::Edit, 1, {65, 13, 100, 13}, ""}},
     {{1, "Phone:"}}},
    // One text names one control: the nearer of the two under it.
    {"two controls under one text",
     {{ItemKind::Static, 0, {10, 10, 150, 10}, "Name (first, last):"},
      {ItemKind::Edit, 1, {10, 22, 70, 13}, ""},
      {ItemKind::Edit, 2, {90, 22, 70, 13}, ""}},
     {{1, "Name (first, last):"}, {2, ""}}},
    // "Shipping:" stands above the drop-down list and within the tall
    // list's rows; it is nearer the drop-down, and the list keeps its own.
    {"a tall list beside short ones",
     {{ItemKind::Static, 0, {200, 0, 60, 9}, "Extras:"},
      {ItemKind::Static, 0, {140, 12, 50, 10}, "Shipping:"},
      {ItemKind::ListBox, 14, {200, 12, 80, 80}, ""},
      {ItemKind::ComboBox, 13, {140, 24, 50, 60}, ""}},
     {{13, "Shipping:"}, {14, "Extras:"}}},
    {"a radio group",
     {{ItemKind::Static, 0, {150, 2, 100, 10}, "I connect by:"},
      {ItemKind::Static, 0, {0, 0, 1, 1}, "", 0x00020000},
      {ItemKind::Radio, 7, {150, 12, 100, 8}, "Modem"},
      {ItemKind::Radio, 8, {150, 22, 100, 8}, "Telnet"},
      {ItemKind::Static, 0, {0, 0, 1, 1}, "", 0x00020000}},
     {{7, "I connect by:"}}},
    // A text names only what comes after it in the script.
    {"text after its control in the script",
     {{ItemKind::Edit, 1, {70, 10, 100, 13}, ""}, {ItemKind::Static, 0, {10, 12, 55, 10}, "Name:"}},
     {{1, ""}}},
    {"far above: not",
     {{ItemKind::Static, 0, {10, 10, 60, 10}, "Far:"}, {ItemKind::Edit, 1, {10, 60, 100, 13}, ""}},
     {{1, ""}}},
};

// The layout as a host's dialog, 300 by 120 units.
inline ventarw::Dialog dialog_of(const Layout& layout) {
  ventarw::Dialog d;
  d.create("Labels", ventarw::Rect{10, 10, 300, 120});
  for (const Item& item : layout.items) {
    const auto id = static_cast<std::uint16_t>(item.number == 0 ? 65535 : 1000 + item.number);
    d.add_item(item.kind, id, item.rect, item.style, item.text);
  }
  return d;
}

}  // namespace label_layouts
