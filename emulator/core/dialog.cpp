// The dialog model: item creation, control set-ups and reading, with the list
// box rules (case-insensitive sorting, ties in insertion order) and radio groups.
#include "emulator/core/dialog.h"

#include "platform/winapi.h"

#include <algorithm>
#include <string>

namespace ventarw {

namespace {

// Columns: kind, name in messages.
struct KindName {
  ItemKind kind;
  const char* name;
};
constexpr KindName kKindNames[] = {
    {ItemKind::Static,   "static text"},
    {ItemKind::Button,   "button"},
    {ItemKind::Edit,     "edit box"},
    {ItemKind::ListBox,  "list box"},
    {ItemKind::ComboBox, "drop-down list"},
    {ItemKind::Shade,    "shaded panel"},
    {ItemKind::Check,    "check box"},
    {ItemKind::Radio,    "radio button"},
};

bool is_button_kind(ItemKind kind) { return kind == ItemKind::Check || kind == ItemKind::Radio; }

}  // namespace

const char* item_kind_name(ItemKind kind) {
  for (const KindName& row : kKindNames)
    if (row.kind == kind) return row.name;
  return "item";
}

std::vector<std::uint16_t> DialogItem::selection() const {
  std::vector<std::uint16_t> positions;
  for (std::size_t i = 0; i < selected.size(); ++i)
    if (selected[i]) positions.push_back(static_cast<std::uint16_t>(i));
  return positions;
}

void Dialog::create(std::string_view caption, Rect rect) {
  caption_ = std::string(caption);
  rect_ = rect;
  created_ = true;
}

void Dialog::add_item(ItemKind kind, std::uint16_t id, Rect rect, std::uint32_t style, std::string_view text) {
  DialogItem item;
  item.kind = kind;
  item.id = id;
  item.rect = rect;
  item.style = style;
  item.text = std::string(text);
  items_.push_back(std::move(item));
}

DialogItem* Dialog::find(std::uint16_t id) {
  for (DialogItem& item : items_)
    if (item.id == id) return &item;
  return nullptr;
}

const DialogItem* Dialog::find(std::uint16_t id) const { return const_cast<Dialog*>(this)->find(id); }

void Dialog::set_string(std::uint16_t id, std::string_view text) {
  DialogItem* item = find(id);
  if (item == nullptr || item->kind == ItemKind::ListBox || item->kind == ItemKind::ComboBox) return;
  item->text = std::string(text);
}

void Dialog::set_check(std::uint16_t id) {
  DialogItem* item = find(id);
  if (item != nullptr && is_button_kind(item->kind)) item->checked = true;
}

void Dialog::add_list_string(std::uint16_t id, std::string_view text) {
  DialogItem* item = find(id);
  if (item == nullptr || item->kind != ItemKind::ListBox) return;
  std::string entry(text);
  std::size_t at = item->entries.size();
  if (item->is_sorted()) {
    // After every entry that does not sort after it: equal entries keep the
    // order they were added in. The module compares with the same function.
    auto it = std::upper_bound(item->entries.begin(), item->entries.end(), entry,
                               [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
    at = static_cast<std::size_t>(it - item->entries.begin());
  }
  item->entries.insert(item->entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
  item->selected.insert(item->selected.begin() + static_cast<std::ptrdiff_t>(at), false);
}

void Dialog::add_combo_string(std::uint16_t id, std::string_view text) {
  DialogItem* item = find(id);
  if (item == nullptr || item->kind != ItemKind::ComboBox) return;
  item->entries.emplace_back(text);
  item->selected.push_back(false);
}

void Dialog::limit_text(std::uint16_t id, std::uint16_t limit) {
  DialogItem* item = find(id);
  if (item != nullptr && item->kind == ItemKind::Edit) item->limit = limit == 0 ? kDefaultEditLimit : limit;
}

void Dialog::list_select(std::uint16_t id, std::uint16_t how) {
  DialogItem* item = find(id);
  if (item == nullptr || item->kind != ItemKind::ListBox || how > 2) return;
  std::fill(item->selected.begin(), item->selected.end(), false);
  if (how == 1 && item->is_multiple()) std::fill(item->selected.begin(), item->selected.end(), true);
  if (how != 2 && !item->selected.empty()) item->selected[0] = true;
  item->top = 0;
}

bool Dialog::get_text(std::uint16_t id, std::string& text) const {
  const DialogItem* item = find(id);
  if (item == nullptr) return false;
  if (item->kind == ItemKind::ListBox || item->kind == ItemKind::ComboBox) {
    // A list's text is its (first) selected entry, as a drop-down list shows it.
    const std::vector<std::uint16_t> positions = item->selection();
    text = positions.empty() ? std::string() : item->entries[positions.front()];
  } else {
    text = item->text;
  }
  return true;
}

std::int16_t Dialog::get_check(std::uint16_t id) const {
  const DialogItem* item = find(id);
  return item != nullptr && is_button_kind(item->kind) && item->checked ? 1 : 0;
}

std::uint16_t Dialog::get_selected(std::uint16_t id) const {
  const DialogItem* item = find(id);
  if (item == nullptr) return kNoSelection;
  const std::vector<std::uint16_t> positions = item->selection();
  return positions.empty() ? kNoSelection : positions.front();
}

std::uint16_t Dialog::get_sel_count(std::uint16_t id) const {
  const DialogItem* item = find(id);
  return item == nullptr ? 0 : static_cast<std::uint16_t>(item->selection().size());
}

std::uint16_t Dialog::get_sel_list(std::uint16_t id, std::uint16_t* positions, std::uint16_t count) const {
  const DialogItem* item = find(id);
  if (item == nullptr || positions == nullptr) return 0;
  const std::vector<std::uint16_t> selection = item->selection();
  const std::size_t n = std::min<std::size_t>(selection.size(), count);
  std::copy_n(selection.begin(), n, positions);
  return static_cast<std::uint16_t>(n);
}

std::pair<std::size_t, std::size_t> Dialog::group_of(std::size_t index) const {
  std::size_t first = index;
  while (first > 0 && (items_[first].style & kStyleGroup) == 0) --first;
  std::size_t last = index + 1;
  while (last < items_.size() && (items_[last].style & kStyleGroup) == 0) ++last;
  return {first, last};
}

}  // namespace ventarw
