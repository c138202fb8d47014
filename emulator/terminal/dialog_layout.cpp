// Placing items: positions rounded to the nearest cell, heights in the rows
// each kind draws, and panels widened to whole cells so that what stands in
// them stays inside their border.
#include "emulator/terminal/dialog_layout.h"

#include <algorithm>
#include <numeric>

namespace ventarw::terminal {

namespace {

constexpr int kUnitsPerColumn = 4;
constexpr int kUnitsPerRow = 8;
// Dialog units: a closed drop-down list, and an entry of a list.
constexpr int kClosedComboHeight = 13;
constexpr int kEntryHeight = 8;
// Items past which the overlap check is skipped: it compares every pair.
constexpr std::size_t kOverlapCheckItems = 4000;

int column_of(int x) { return (x + kUnitsPerColumn / 2) / kUnitsPerColumn; }
int row_of(int y) { return (y + kUnitsPerRow / 2) / kUnitsPerRow; }
int columns_of(int width) { return std::max(1, (width + kUnitsPerColumn / 2) / kUnitsPerColumn); }
int lines_of(int height) { return std::max(1, height / kUnitsPerRow); }

int height_static(const DialogItem& item) { return lines_of(item.rect.height); }
int height_edit(const DialogItem& item) { return edit_lines(item); }
int height_list(const DialogItem& item) { return list_rows(item); }
int height_one(const DialogItem&) { return 1; }

// Rows each kind takes. Columns: kind, its rows.
struct KindHeight {
  ItemKind kind;
  int (*rows)(const DialogItem&);
};
constexpr KindHeight kHeights[] = {
    // clang-format off
    {ItemKind::Static,   height_static},
    {ItemKind::Edit,     height_edit},
    {ItemKind::Check,    height_static},
    {ItemKind::Radio,    height_static},
    {ItemKind::ListBox,  height_list},
    {ItemKind::ComboBox, height_one},
    {ItemKind::Button,   height_one},
    // clang-format on
};

int rows_of(const DialogItem& item) {
  for (const KindHeight& row : kHeights)
    if (row.kind == item.kind) return row.rows(item);
  return 1;
}

// A panel covers every cell its rectangle touches.
Box panel_box(const Rect& r) {
  const int left = r.x / kUnitsPerColumn, top = r.y / kUnitsPerRow;
  const int right = (r.x + r.width + kUnitsPerColumn - 1) / kUnitsPerColumn;
  const int bottom = (r.y + r.height + kUnitsPerRow - 1) / kUnitsPerRow;
  return Box{left, top, std::max(2, right - left), std::max(2, bottom - top)};
}

bool cells_meet(const Box& a, const Box& b) {
  return a.column < b.right() && b.column < a.right() && a.row < b.bottom() && b.row < a.bottom();
}

bool units_meet(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The open list of a drop-down: the height the script gives it less the
// closed box, in rows, and no more than its entries and the empty choice.
Box open_box(const DialogItem& item, const Box& closed) {
  const int room = std::max(2, (item.rect.height - kClosedComboHeight) / kEntryHeight);
  const int rows = std::min<int>(room, static_cast<int>(item.entries().size()) + 1);
  return Box{closed.column, closed.bottom(), closed.width, std::max(1, rows)};
}

// A text that names a control and stands within its height in the script
// goes on the control's first row: rounded on its own, a text a few units
// below a box's top would land on the row under the box.
void keep_labels_on_their_rows(const std::vector<DialogItem>& items, DialogLayout& layout) {
  for (std::size_t c = 0; c < items.size(); ++c) {
    const std::size_t s = layout.labels[c];
    if (s == kNoLabel || layout.boxes[s].width == 0) continue;
    const Rect& text = items[s].rect;
    const Rect& control = items[c].rect;
    const bool on_its_row = text.y < control.y + control.height && control.y < text.y + text.height;
    if (on_its_row && text.x < control.x) layout.boxes[s].row = layout.boxes[c].row;
  }
}

// What stands in a panel in the script stays inside its border: rounding
// (or an item moved down below another) may bring an item onto the border's
// cells, and the panel then grows round it.
void keep_inside_panels(const std::vector<DialogItem>& items, DialogLayout& layout) {
  const auto within = [](const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
  };
  for (std::size_t p = 0; p < items.size(); ++p) {
    if (items[p].kind != ItemKind::Shade) continue;
    Box& panel = layout.boxes[p];
    for (std::size_t i = p + 1; i < items.size(); ++i) {
      const Box& box = layout.boxes[i];
      if (box.width == 0 || items[i].kind == ItemKind::Shade || !within(items[i].rect, items[p].rect)) continue;
      if (box.row <= panel.row && box.row > 0) {
        panel.height += panel.row - (box.row - 1);
        panel.row = box.row - 1;
      }
      if (box.column <= panel.column && box.column > 0) {
        panel.width += panel.column - (box.column - 1);
        panel.column = box.column - 1;
      }
      panel.height = std::max(panel.height, box.bottom() + 1 - panel.row);
      panel.width = std::max(panel.width, box.right() + 1 - panel.column);
    }
  }
}

}  // namespace

int list_rows(const DialogItem& item) { return std::max(2, (std::max<int>(item.rect.height, 1) - 1) / kEntryHeight); }

int edit_lines(const DialogItem& item) { return item.rect.height <= 13 ? 1 : std::max(1, item.rect.height / 11); }

bool shows_nothing(const DialogItem& item) { return item.kind == ItemKind::Static && item.text.empty(); }

DialogLayout lay_out(const Dialog& dialog) {
  const auto& items = dialog.items();
  DialogLayout layout;
  layout.boxes.resize(items.size());
  layout.open.resize(items.size());
  layout.labels = control_labels(dialog);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const DialogItem& item = items[i];
    if (shows_nothing(item)) continue;
    if (item.kind == ItemKind::Shade) {
      layout.boxes[i] = panel_box(item.rect);
      continue;
    }
    layout.boxes[i] = Box{column_of(item.rect.x), row_of(item.rect.y), columns_of(item.rect.width), rows_of(item)};
  }
  keep_labels_on_their_rows(items, layout);
  // Top to bottom, each item that rounding put onto the cells of one above
  // it moves down below that one; panels are drawn under what stands on them.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (layout.boxes[i].width > 0 && items[i].kind != ItemKind::Shade) order.push_back(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return layout.boxes[a].row < layout.boxes[b].row; });
  if (order.size() <= kOverlapCheckItems) {
    for (std::size_t k = 0; k < order.size(); ++k) {
      Box& box = layout.boxes[order[k]];
      for (bool moved = true; moved;) {
        moved = false;
        for (std::size_t j = 0; j < k; ++j) {
          const Box& above = layout.boxes[order[j]];
          if (!cells_meet(box, above) || units_meet(items[order[k]].rect, items[order[j]].rect)) continue;
          box.row = above.bottom();
          moved = true;
        }
      }
    }
  }
  keep_inside_panels(items, layout);
  layout.columns = (dialog.rect().width + kUnitsPerColumn - 1) / kUnitsPerColumn;
  layout.rows = (dialog.rect().height + kUnitsPerRow - 1) / kUnitsPerRow;
  for (std::size_t i = 0; i < items.size(); ++i) {
    Box& box = layout.boxes[i];
    if (box.width == 0) continue;
    if (items[i].kind == ItemKind::ComboBox) {
      layout.open[i] = open_box(items[i], box);
      layout.rows = std::max(layout.rows, layout.open[i].bottom());
    }
    layout.columns = std::max(layout.columns, box.right());
    layout.rows = std::max(layout.rows, box.bottom());
  }
  return layout;
}

}  // namespace ventarw::terminal
