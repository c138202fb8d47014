// A choice item's counts as a bar chart, drawn on the server as inline SVG
// (role="img", its numbers in its title and as text beside each bar), and
// the same numbers as a table beside it for screen readers and copying.
#pragma once

#include "emulator/core/answer_views.h"

#include <string>

namespace ventarw::web {

// The share of `part` in `whole` as `ventarw answers summary` writes it: "37.5%".
std::string share_text(std::size_t part, std::size_t whole);

// The chart and its table; `id` makes the chart's title's id unique on the page.
std::string choice_chart(const ItemSummary& item, const std::string& id);

}  // namespace ventarw::web
