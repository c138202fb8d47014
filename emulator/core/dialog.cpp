// The dialog model: item creation, control set-ups and reading, with the list
// box rules (case-insensitive sorting, ties in insertion order) and radio groups.
#include "emulator/core/dialog.h"

#include "platform/winapi.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace ventarw {

namespace {

// Columns: kind, name in messages.
struct KindName {
  ItemKind kind;
  const char* name;
};
constexpr KindName kKindNames[] = {
    // clang-format off
    {ItemKind::Static,   "static text"},
    {ItemKind::Button,   "button"},
    {ItemKind::Edit,     "edit box"},
    {ItemKind::ListBox,  "list box"},
    {ItemKind::ComboBox, "drop-down list"},
    {ItemKind::Shade,    "shaded panel"},
    {ItemKind::Check,    "check box"},
    {ItemKind::Radio,    "radio button"},
    // clang-format on
};

bool is_button_kind(ItemKind kind) { return kind == ItemKind::Check || kind == ItemKind::Radio; }

}  // namespace

const char* item_kind_name(ItemKind kind) {
  for (const KindName& row : kKindNames)
    if (row.kind == kind) return row.name;
  return "item";
}

namespace {

const ListEntries kNoEntries;

}  // namespace

const std::vector<std::string>& DialogItem::entries() const { return (box_.list ? *box_.list : kNoEntries).entries; }

const std::vector<bool>& DialogItem::selected() const { return (box_.list ? *box_.list : kNoEntries).selected; }

ListEntries& DialogItem::edit_list() {
  if (!box_.list) box_.list = std::make_unique<ListEntries>();
  return *box_.list;
}

void DialogItem::shrink_to_fit() {
  if (!box_.list) return;
  box_.list->entries.shrink_to_fit();
  box_.list->selected.shrink_to_fit();
}

std::vector<std::uint16_t> DialogItem::selection() const {
  const std::vector<bool>& flags = selected();
  std::vector<std::uint16_t> positions;
  for (std::size_t i = 0; i < flags.size(); ++i)
    if (flags[i]) positions.push_back(static_cast<std::uint16_t>(i));
  return positions;
}

namespace {

// The order of a sorted list box; the module compares with the same function.
bool sorts_before(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; }

// Brings the entries added after the first `in_order` into place. Each one
// goes after every entry that does not sort after it, as if inserted when
// added: a stable sort of the new ones, then a merge that takes the older
// entry of a tie first. The new entries are unselected.
void settle_list(DialogItem& item, std::size_t in_order) {
  std::vector<std::string>& old_entries = item.edit_entries();
  const std::vector<bool>& old_selected = item.selected();
  std::vector<std::string> added(std::make_move_iterator(old_entries.begin() + static_cast<std::ptrdiff_t>(in_order)),
                                 std::make_move_iterator(old_entries.end()));
  old_entries.resize(in_order);
  std::stable_sort(added.begin(), added.end(), sorts_before);
  std::vector<std::string> entries;
  std::vector<bool> selected;
  entries.reserve(in_order + added.size());
  selected.reserve(in_order + added.size());
  std::size_t old = 0;
  for (std::string& entry : added) {
    for (; old < in_order && !sorts_before(entry, old_entries[old]); ++old) {
      entries.push_back(std::move(old_entries[old]));
      selected.push_back(old < old_selected.size() && old_selected[old]);
    }
    entries.push_back(std::move(entry));
    selected.push_back(false);
  }
  for (; old < in_order; ++old) {
    entries.push_back(std::move(old_entries[old]));
    selected.push_back(old < old_selected.size() && old_selected[old]);
  }
  old_entries = std::move(entries);
  item.edit_selected() = std::move(selected);
}

}  // namespace

const Dialog::State& Dialog::view() const {
  static const State kNothing;
  return state_ ? *state_ : kNothing;
}

Dialog::State& Dialog::own() {
  if (!state_) {
    state_ = std::make_shared<State>();
  } else if (state_.use_count() > 1) {
    state_ = std::make_shared<State>(*state_);
  } else {
    // Alone with it now: whoever held it before read it and then let go,
    // and those reads come before the writes that follow.
    std::atomic_thread_fence(std::memory_order_acquire);
  }
  return *state_;
}

const Dialog::State& Dialog::settled() const {
  if (state_ && !state_->unsettled.empty()) {
    for (const UnsettledList& list : state_->unsettled) settle_list(state_->items[list.item], list.in_order);
    state_->unsettled.clear();
  }
  return view();
}

Dialog::Dialog(const Dialog& other) : state_((other.settled(), other.state_)) {}

Dialog& Dialog::operator=(const Dialog& other) {
  other.settled();
  state_ = other.state_;
  return *this;
}

void Dialog::create(std::string_view caption, Rect rect) {
  State& s = own();
  s.caption = std::string(caption);
  s.rect = rect;
  s.created = true;
}

void Dialog::request_show() {
  State& s = own();
  s.show_requested = true;
  // Kept as long as the caller is on the dialog: no room to spare.
  s.items.shrink_to_fit();
  for (DialogItem& item : s.items) item.shrink_to_fit();
}

void Dialog::add_item(ItemKind kind, std::uint16_t id, Rect rect, std::uint32_t style, std::string_view text) {
  DialogItem item;
  item.kind = kind;
  item.id = id;
  item.rect = rect;
  item.style = style;
  item.text = std::string(text);
  own().items.push_back(std::move(item));
}

DialogItem* Dialog::find(std::uint16_t id) {
  own();
  settled();
  return find_unsettled(id);
}

const DialogItem* Dialog::find(std::uint16_t id) const {
  for (const DialogItem& item : settled().items)
    if (item.id == id) return &item;
  return nullptr;
}

DialogItem* Dialog::find_unsettled(std::uint16_t id) {
  for (DialogItem& item : own().items)
    if (item.id == id) return &item;
  return nullptr;
}

std::vector<DialogItem>& Dialog::items() {
  own();
  settled();
  return state_->items;
}

const std::vector<DialogItem>& Dialog::items() const { return settled().items; }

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
  // Entries added in a row are put in order together, when the list is next
  // read: one insertion each would move the whole list for every entry.
  DialogItem* item = find_unsettled(id);
  if (item == nullptr || item->kind != ItemKind::ListBox) return;
  if (item->is_sorted()) {
    State& s = *state_;
    const std::size_t index = static_cast<std::size_t>(item - s.items.data());
    const auto known = std::find_if(s.unsettled.begin(), s.unsettled.end(),
                                    [&](const UnsettledList& list) { return list.item == index; });
    if (known == s.unsettled.end()) s.unsettled.push_back({index, item->entries().size()});
  }
  item->edit_entries().emplace_back(text);
  item->edit_selected().push_back(false);
}

void Dialog::add_combo_string(std::uint16_t id, std::string_view text) {
  DialogItem* item = find(id);
  if (item == nullptr || item->kind != ItemKind::ComboBox) return;
  item->edit_entries().emplace_back(text);
  item->edit_selected().push_back(false);
}

void Dialog::limit_text(std::uint16_t id, std::uint16_t limit) {
  DialogItem* item = find(id);
  if (item != nullptr && item->kind == ItemKind::Edit) item->limit = limit == 0 ? kDefaultEditLimit : limit;
}

void Dialog::list_select(std::uint16_t id, std::uint16_t how) {
  DialogItem* item = find(id);
  if (item == nullptr || item->kind != ItemKind::ListBox || how > 2) return;
  if (!item->selected().empty()) {
    std::vector<bool>& selected = item->edit_selected();
    std::fill(selected.begin(), selected.end(), how == 1 && item->is_multiple());
    if (how != 2) selected[0] = true;
  }
  item->top = 0;
}

bool Dialog::get_text(std::uint16_t id, std::string& text) const {
  const DialogItem* item = find(id);
  if (item == nullptr) return false;
  if (item->kind == ItemKind::ListBox || item->kind == ItemKind::ComboBox) {
    // A list's text is its (first) selected entry, as a drop-down list shows it.
    const std::vector<std::uint16_t> positions = item->selection();
    text = positions.empty() ? std::string() : item->entries()[positions.front()];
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
  const std::vector<DialogItem>& items = view().items;
  std::size_t first = index;
  while (first > 0 && (items[first].style & kStyleGroup) == 0) --first;
  std::size_t last = index + 1;
  while (last < items.size() && (items[last].style & kStyleGroup) == 0) ++last;
  return {first, last};
}

}  // namespace ventarw
