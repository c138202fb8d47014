// Labels by distance. Each text first takes the nearest control it may name
// (so a text above a drop-down list is not taken by a tall list whose rows
// it happens to share), then each control keeps the nearest of the texts
// that took it; a text whose control went to a nearer one names nothing.
#include "emulator/core/control_labels.h"

#include <algorithm>
#include <tuple>

namespace ventarw {

namespace {

// Dialog units: a closed drop-down list; how far a text's box may reach into
// its control's; how far above its control a text may stand.
constexpr unsigned kClosedComboHeight = 13;
constexpr unsigned kLabelSlack = 4;
constexpr unsigned kAboveReach = 12;

// Where a control shows: a drop-down list is one line high while closed.
Rect shown_box(const DialogItem& item) {
  Rect r = item.rect;
  if (item.kind == ItemKind::ComboBox) r.height = std::min<std::uint16_t>(r.height, kClosedComboHeight);
  return r;
}

// How near a text stands to a control: its gap, and 0 on the control's row
// or 1 above it (the row wins a tie). Gives false where it may not name it.
using Nearness = std::tuple<unsigned, unsigned>;
bool nearness(const Rect& s, const Rect& c, Nearness& out) {
  const unsigned s_right = unsigned{s.x} + s.width, s_bottom = unsigned{s.y} + s.height;
  const unsigned c_right = unsigned{c.x} + c.width, c_bottom = unsigned{c.y} + c.height;
  const bool same_row = s.y < c_bottom && c.y < s_bottom;
  if (same_row && s.x < c.x && s_right <= c.x + kLabelSlack) {
    out = {c.x > s_right ? c.x - s_right : 0, 0};
    return true;
  }
  const bool same_column = s.x < c_right && c.x < s_right;
  if (same_column && s.y < c.y && s_bottom <= c.y + kLabelSlack) {
    const unsigned gap = c.y > s_bottom ? c.y - s_bottom : 0;
    out = {gap, 1};
    return gap <= kAboveReach;
  }
  return false;
}

bool names_things(const DialogItem& item) { return item.kind == ItemKind::Static && !item.text.empty(); }

}  // namespace

bool takes_label(const Dialog& dialog, std::size_t index) {
  const DialogItem& item = dialog.items()[index];
  switch (item.kind) {
    case ItemKind::Edit:
    case ItemKind::ListBox:
    case ItemKind::ComboBox:
      return true;
    case ItemKind::Radio: {
      const std::size_t first = dialog.group_of(index).first;
      for (std::size_t i = first; i < index; ++i)
        if (dialog.items()[i].kind == ItemKind::Radio) return false;
      return true;
    }
    default:
      return false;
  }
}

std::vector<std::size_t> control_labels(const Dialog& dialog) {
  const auto& items = dialog.items();
  std::vector<std::size_t> controls;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (takes_label(dialog, i)) controls.push_back(i);
  std::vector<std::size_t> label(items.size(), kNoLabel);
  std::vector<Nearness> kept(items.size());
  for (std::size_t s = 0; s < items.size(); ++s) {
    if (!names_things(items[s])) continue;
    // The nearest control after the text; of two as near, the first.
    std::size_t best = kNoLabel;
    Nearness best_near{};
    for (auto c = std::upper_bound(controls.begin(), controls.end(), s); c != controls.end(); ++c) {
      Nearness near;
      if (!nearness(items[s].rect, shown_box(items[*c]), near)) continue;
      if (best == kNoLabel || near < best_near) best = *c, best_near = near;
    }
    if (best == kNoLabel) continue;
    // Of two texts as near, the later one: it stands nearer in the script.
    if (label[best] == kNoLabel || !(kept[best] < best_near)) {
      label[best] = s;
      kept[best] = best_near;
    }
  }
  return label;
}

}  // namespace ventarw
