// Control labels: the web page's placement rule (a static text before a
// control on its row, else just above it, else right before it in the
// script; each text names one control at most), kept here for the host's
// own use until the front ends share one rule with it.
#include "emulator/core/control_labels.h"

#include <algorithm>
#include <utility>

namespace ventarw {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Dialog units: a closed drop-down list's height, how far a label's box may
// reach into its control's, how far above its control a label may stand.
constexpr std::uint16_t kClosedComboHeight = 13;
constexpr unsigned kLabelSlack = 4;
constexpr unsigned kAboveReach = 12;

// The controls a static text names. Columns: kind, multiple selection.
struct Named {
  ItemKind kind;
  bool multiple;
};
constexpr Named kNamed[] = {
    // clang-format off
    {ItemKind::Edit,     false},
    {ItemKind::ListBox,  false},
    {ItemKind::ListBox,  true},
    {ItemKind::ComboBox, false},
    {ItemKind::Radio,    false},  // the first button of a group: the group's legend
    // clang-format on
};

bool named_by_static(const DialogItem& item) {
  return std::any_of(std::begin(kNamed), std::end(kNamed),
                     [&](const Named& row) { return row.kind == item.kind && row.multiple == item.is_multiple(); });
}

bool shows_nothing(const DialogItem& item) {
  return item.kind == ItemKind::Shade || (item.kind == ItemKind::Static && item.text.empty());
}

bool first_radio_of_group(const Dialog& dialog, std::size_t index) {
  const std::size_t first = dialog.group_of(index).first;
  for (std::size_t i = first; i < index; ++i)
    if (dialog.items()[i].kind == ItemKind::Radio) return false;
  return true;
}

Rect shown_box(const DialogItem& item) {
  Rect r = item.rect;
  if (item.kind == ItemKind::ComboBox) r.height = std::min(r.height, kClosedComboHeight);
  return r;
}

bool label_distance(const Rect& s, const Rect& c, std::pair<unsigned, unsigned>& rank) {
  const unsigned s_right = unsigned{s.x} + s.width, s_bottom = unsigned{s.y} + s.height;
  const unsigned c_right = unsigned{c.x} + c.width, c_bottom = unsigned{c.y} + c.height;
  const bool same_row = s.y < c_bottom && c.y < s_bottom;
  if (same_row && s.x < c.x && s_right <= c.x + kLabelSlack) {
    rank = {0, c.x > s_right ? c.x - s_right : 0};
    return true;
  }
  const bool same_column = s.x < c_right && c.x < s_right;
  if (same_column && s.y < c.y && s_bottom <= c.y + kLabelSlack) {
    const unsigned gap = c.y > s_bottom ? c.y - s_bottom : 0;
    rank = {1, gap};
    return gap <= kAboveReach;
  }
  return false;
}

std::size_t label_for(const Dialog& dialog, const std::vector<bool>& taken, std::size_t control) {
  const auto& items = dialog.items();
  const Rect box = shown_box(items[control]);
  std::size_t best = kNone;
  std::pair<unsigned, unsigned> best_rank{};
  for (std::size_t s = 0; s < items.size(); ++s) {
    if (items[s].kind != ItemKind::Static || items[s].text.empty() || taken[s]) continue;
    std::pair<unsigned, unsigned> rank;
    if (!label_distance(items[s].rect, box, rank)) continue;
    if (best == kNone || rank < best_rank) best = s, best_rank = rank;
  }
  if (best != kNone) return best;
  std::size_t j = control;
  while (j > 0 && shows_nothing(items[j - 1])) --j;
  if (j == 0 || items[j - 1].kind != ItemKind::Static || taken[j - 1]) return kNone;
  return j - 1;
}

}  // namespace

std::vector<std::string> control_labels(const Dialog& dialog) {
  const auto& items = dialog.items();
  std::vector<std::string> labels(items.size());
  std::vector<bool> taken(items.size(), false);
  std::vector<std::size_t> legend(items.size(), kNone);  // per radio group's first index
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!named_by_static(items[i]) || (items[i].kind == ItemKind::Radio && !first_radio_of_group(dialog, i))) continue;
    const std::size_t s = label_for(dialog, taken, i);
    if (s == kNone) continue;
    taken[s] = true;
    if (items[i].kind == ItemKind::Radio)
      legend[dialog.group_of(i).first] = s;
    else
      labels[i] = items[s].text;
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].kind != ItemKind::Check && items[i].kind != ItemKind::Radio) continue;
    labels[i] = items[i].text;
    if (items[i].kind != ItemKind::Radio) continue;
    const auto [first, last] = dialog.group_of(i);
    if (legend[first] != kNone) {
      labels[i] = items[legend[first]].text;
      continue;
    }
    for (std::size_t k = first; k < last; ++k)
      if (items[k].kind == ItemKind::Radio) {
        labels[i] = items[k].text;
        break;
      }
  }
  return labels;
}

}  // namespace ventarw
