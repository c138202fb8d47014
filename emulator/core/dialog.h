// The dialog of one slot as the host keeps it: caption, rectangle, items in
// creation order and the state of each control. The module builds and reads
// it through the host API; callers fill it through dialog_answers.h. Copies
// share one state until either is changed, so the copy a caller's page is
// drawn from costs nothing while the slot's own stays as it is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ventarw {

// Window style bits the dialog acts on.
inline constexpr std::uint32_t kStyleGroup = 0x00020000;         // WS_GROUP: starts a group of items
inline constexpr std::uint32_t kStyleListSort = 0x00000002;      // LBS_SORT
inline constexpr std::uint32_t kStyleListMultiple = 0x00000008;  // LBS_MULTIPLESEL
// Characters an edit control takes before any VNLIMITTEXT, and for a limit of 0.
inline constexpr std::uint16_t kDefaultEditLimit = 30000;
// VNGETSELECTED's answer when nothing is selected.
inline constexpr std::uint16_t kNoSelection = 65535;

enum class ItemKind : std::uint8_t { Static, Button, Edit, ListBox, ComboBox, Shade, Check, Radio };

// A readable name of each kind, for messages ("edit box").
const char* item_kind_name(ItemKind kind);

struct Rect {
  std::uint16_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// The entries of a list or drop-down list and their selection. Most items are
// no lists, and a slot keeps its dialog while the caller is on it, so an item
// holds these apart: one pointer where two vectors would be.
struct ListEntries {
  std::vector<std::string> entries;  // in display order
  std::vector<bool> selected;        // one flag per entry
};

struct DialogItem {
  ItemKind kind = ItemKind::Static;
  bool checked = false;  // check boxes and radio buttons
  std::uint16_t id = 0;
  Rect rect;
  std::uint32_t style = 0;
  std::uint16_t limit = kDefaultEditLimit;  // edit controls
  std::uint16_t top = 0;                    // first visible entry of a list
  std::string text;                         // caption; an edit control's contents (line breaks as CR LF)

  // List and combo items, in display order (empty for other items), and one
  // selection flag per entry.
  const std::vector<std::string>& entries() const;
  const std::vector<bool>& selected() const;
  // The same to change; an item gets room for them on its first change.
  std::vector<std::string>& edit_entries() { return edit_list().entries; }
  std::vector<bool>& edit_selected() { return edit_list().selected; }

  bool is_multiple() const { return kind == ItemKind::ListBox && (style & kStyleListMultiple) != 0; }
  bool is_sorted() const { return kind == ItemKind::ListBox && (style & kStyleListSort) != 0; }
  // The selected positions, ascending.
  std::vector<std::uint16_t> selection() const;
  // Gives back room kept for entries not yet added.
  void shrink_to_fit();

 private:
  // Owns its entries: a copied item has a copy of them.
  struct Box {
    std::unique_ptr<ListEntries> list;
    Box() = default;
    Box(const Box& other) : list(other.list ? std::make_unique<ListEntries>(*other.list) : nullptr) {}
    Box& operator=(const Box& other) {
      if (this != &other) list = other.list ? std::make_unique<ListEntries>(*other.list) : nullptr;
      return *this;
    }
    Box(Box&&) noexcept = default;
    Box& operator=(Box&&) noexcept = default;
  };
  ListEntries& edit_list();

  Box box_;  // empty until the item has entries or flags
};

class Dialog {
 public:
  Dialog() = default;
  // A copy shares the state, its sorted lists put in order first; whichever
  // of the two is changed next takes a state of its own.
  Dialog(const Dialog& other);
  Dialog& operator=(const Dialog& other);
  Dialog(Dialog&&) noexcept = default;
  Dialog& operator=(Dialog&&) noexcept = default;

  // VNNEWDIALOG: caption and rectangle. Items made before it stay, and a
  // second call only renames and moves the dialog.
  void create(std::string_view caption, Rect rect);
  void add_item(ItemKind kind, std::uint16_t id, Rect rect, std::uint32_t style, std::string_view text);
  // VNEXECDIALOG: the module wants the dialog shown.
  void request_show();

  // The first item with this identifier, as a window finds its child.
  DialogItem* find(std::uint16_t id);
  const DialogItem* find(std::uint16_t id) const;

  // Control set-ups (the module's calls); an identifier the dialog lacks, or
  // an item of another kind, is passed over.
  void set_string(std::uint16_t id, std::string_view text);
  void set_check(std::uint16_t id);
  void add_list_string(std::uint16_t id, std::string_view text);
  void add_combo_string(std::uint16_t id, std::string_view text);
  void limit_text(std::uint16_t id, std::uint16_t limit);
  // how: 0 selects the first entry only; 1 selects every entry of a
  // multiple-selection list and the first of another; 2 selects none. Each
  // scrolls the list to its top. Other values change nothing.
  void list_select(std::uint16_t id, std::uint16_t how);

  // Control reading (the module's calls). get_text gives false for an
  // identifier the dialog lacks.
  bool get_text(std::uint16_t id, std::string& text) const;
  std::int16_t get_check(std::uint16_t id) const;
  std::uint16_t get_selected(std::uint16_t id) const;
  std::uint16_t get_sel_count(std::uint16_t id) const;
  // Writes at most count selected positions, ascending; gives how many.
  std::uint16_t get_sel_list(std::uint16_t id, std::uint16_t* positions, std::uint16_t count) const;

  // The items of the group that item `index` belongs to: from the nearest
  // item with WS_GROUP at or before it (or the first item) up to the next
  // item with WS_GROUP. Gives [first, last) indexes.
  std::pair<std::size_t, std::size_t> group_of(std::size_t index) const;

  bool created() const { return view().created; }
  bool exists() const { return view().created || !view().items.empty(); }
  bool show_requested() const { return view().show_requested; }
  const std::string& caption() const { return view().caption; }
  const Rect& rect() const { return view().rect; }
  const std::vector<DialogItem>& items() const;
  std::vector<DialogItem>& items();

 private:
  // A sorted list box with entries added since it was last read, which wait
  // at its end for their places; every read (find, items) puts them there.
  struct UnsettledList {
    std::size_t item;      // index in items
    std::size_t in_order;  // entries before this are in their places
  };
  struct State {
    std::string caption;
    Rect rect;
    bool created = false;
    bool show_requested = false;
    std::vector<DialogItem> items;
    std::vector<UnsettledList> unsettled;  // always empty in a shared state
  };
  // The state to read (an empty one before anything is made), and the state
  // to change, unshared first.
  const State& view() const;
  State& own();
  // The lists put in order. Only an unshared state has lists to settle, so a
  // read of a shared one writes nothing.
  const State& settled() const;
  DialogItem* find_unsettled(std::uint16_t id);

  std::shared_ptr<State> state_;  // null until the module makes something
};

}  // namespace ventarw
