// The summary's bar charts: one bar per entry and one for "none" (a check
// box has none: it is always yes or no), as long as its share of the
// applications that reached the item.
#include "emulator/web/sysop_chart.h"

#include "emulator/core/dialog.h"
#include "emulator/web/html.h"

#include <cstdio>
#include <vector>

namespace ventarw::web {

namespace {

// The chart's geometry in SVG user units; the image scales to its box.
constexpr int kWidth = 320;
constexpr int kBarLeft = 8;
// The count is written 6 units past the bar's end, so a full bar puts it at 8 + 260 + 6 = 274 and
// leaves 46 of the 320 units for its digits.
constexpr int kBarMax = 260;  // the bar of a share of 100%
constexpr int kRow = 44;      // an entry's text above, its bar below
constexpr int kBarHeight = 18;

struct Bar {
  std::string entry;
  std::size_t count;
};

// Keeps the entries in the item's own order and puts "none" last. The chart's title, its bars and
// the table all run over this one list, so they agree in order and number.
std::vector<Bar> bars_of(const ItemSummary& item) {
  std::vector<Bar> bars;
  for (const EntryCount& entry : item.entries) bars.push_back({entry.entry, entry.count});
  if (item.column.kind != item_kind_name(ItemKind::Check)) bars.push_back({"none", item.none});
  return bars;
}

std::string name_of(const ItemSummary& item) {
  return item.column.label.empty() ? "Item " + std::to_string(item.column.item) : item.column.label;
}

}  // namespace

// One decimal; a whole of 0 gives "0.0%" instead of a division by zero. 1 of 3 gives "33.3%".
std::string share_text(std::size_t part, std::size_t whole) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%",
                whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return text;
}

std::string choice_chart(const ItemSummary& item, const std::string& id) {
  const std::vector<Bar> bars = bars_of(item);
  // The 8 extra units are the margin of 4 above the first row, where y starts, and 4 below the
  // last: three bars give 3 * 44 + 8 = 140.
  const int height = static_cast<int>(bars.size()) * kRow + 8;
  std::string title = name_of(item) + " (" + std::to_string(item.reached) + " answered)";
  // The title is built as plain text and escaped once, where it goes into the SVG.
  for (const Bar& bar : bars) title += "; " + bar.entry + " " + std::to_string(bar.count);
  std::string svg = "<svg class=\"chart\" role=\"img\" aria-labelledby=\"" + id + "\" viewBox=\"0 0 " +
                    std::to_string(kWidth) + " " + std::to_string(height) +
                    "\" xmlns=\"http://www.w3.org/2000/svg\">\n<title id=\"" + id + "\">" + html_escape(title) +
                    "</title>\n";
  int y = 4;
  for (const Bar& bar : bars) {
    // Cut down to whole units: 3 of 8 gives 260 * 3 / 8 = 97.5, drawn as 97. An item nobody
    // reached has length 0.
    const int length = item.reached == 0
                           ? 0
                           : static_cast<int>(static_cast<double>(kBarMax) * static_cast<double>(bar.count) /
                                              static_cast<double>(item.reached));
    svg += "<g class=\"bar\" data-entry=\"" + html_escape(bar.entry) + "\" data-count=\"" + std::to_string(bar.count) +
           "\">";
    svg += "<text x=\"" + std::to_string(kBarLeft) + "\" y=\"" + std::to_string(y + 14) + "\" fill=\"#111\">" +
           html_escape(bar.entry) + "</text>";
    // A length of 0 is still drawn 1 unit wide, so that an entry nobody chose shows where its bar
    // would start. The count beside it uses the same minimum.
    svg += "<rect x=\"" + std::to_string(kBarLeft) + "\" y=\"" + std::to_string(y + 20) + "\" width=\"" +
           std::to_string(std::max(length, 1)) + "\" height=\"" + std::to_string(kBarHeight) +
           "\" fill=\"#1d3f73\"></rect>";
    svg += "<text class=\"count\" x=\"" + std::to_string(kBarLeft + std::max(length, 1) + 6) + "\" y=\"" +
           std::to_string(y + 34) + "\" fill=\"#111\">" + std::to_string(bar.count) + "</text></g>\n";
    y += kRow;
  }
  svg += "</svg>\n";

  std::string table = "<table class=\"counts\">\n<caption>" + html_escape(name_of(item)) + " (" +
                      std::to_string(item.reached) +
                      " answered)</caption>\n<thead><tr><th scope=\"col\">Entry</th><th scope=\"col\">Count</th>"
                      "<th scope=\"col\">Share</th></tr></thead>\n<tbody>\n";
  for (const Bar& bar : bars)
    table += "<tr><th scope=\"row\">" + html_escape(bar.entry) + "</th><td>" + std::to_string(bar.count) + "</td><td>" +
             share_text(bar.count, item.reached) + "</td></tr>\n";
  table += "</tbody>\n</table>\n";
  return "<div class=\"figure\">\n" + svg + table + "</div>\n";
}

}  // namespace ventarw::web
