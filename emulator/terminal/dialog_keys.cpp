// Keys per kind of control, one handler each. A handler that does not take
// a key leaves it to the view, so Enter closes with OK from every control
// but a box of several lines and an open drop-down list.
#include "emulator/terminal/dialog_keys.h"

#include "emulator/core/box_text.h"
#include "emulator/terminal/charset.h"

#include <algorithm>

namespace ventarw::terminal {

namespace {

struct Act {
  DialogState& state;
  const DialogLayout& layout;
  const Repertoire& repertoire;
  const Key& key;
  Reaction reaction;
  const Stop& stop() const { return *state.focused(); }
  DialogItem& item() const { return state.item(stop().item); }
};

bool is(const Act& a, KeyCode code) { return a.key.code == code; }

// The arrows between items: up and left go back, down and right on.
bool move_between(Act& a) {
  if (is(a, KeyCode::Up) || is(a, KeyCode::Left))
    a.state.focus_previous();
  else if (is(a, KeyCode::Down) || is(a, KeyCode::Right))
    a.state.focus_next();
  else
    return false;
  return true;
}

void act_edit(Act& a) {
  EditText& edit = *a.state.edit(a.stop().item);
  const auto width = static_cast<std::size_t>(a.layout.boxes[a.stop().item].width);
  a.reaction.handled = true;
  switch (a.key.code) {
    case KeyCode::Character:
      a.reaction.refusal = a.repertoire.refusal(a.key.character);
      // Typing stops at the limit, as in the host's edit control.
      if (a.reaction.refusal.empty()) edit.insert(a.key.character);
      return;
    case KeyCode::Control:
      // The one rule of what a box holds: the byte never goes in.
      a.reaction.refusal = character_refusal(a.key.character, !edit.multi_line());
      return;
    case KeyCode::Enter:
      if (!edit.multi_line()) break;
      edit.insert(U'\n');
      return;
    case KeyCode::Backspace:
      return edit.backspace();
    case KeyCode::Delete:
      return edit.erase();
    case KeyCode::Left:
      return edit.left();
    case KeyCode::Right:
      return edit.right();
    case KeyCode::Home:
      return edit.home(width);
    case KeyCode::End:
      return edit.end(width);
    case KeyCode::Up:
      if (!edit.up(width)) a.state.focus_previous();
      return;
    case KeyCode::Down:
      if (!edit.down(width)) a.state.focus_next();
      return;
    default:
      break;
  }
  a.reaction.handled = false;
}

void act_check(Act& a) {
  if (is(a, KeyCode::Character) && a.key.character == U' ') {
    a.state.toggle_check(a.stop().item);
    a.reaction.handled = true;
    return;
  }
  a.reaction.handled = move_between(a);
}

// A cursor over `count` lines (a group's buttons, a list's entries): the
// arrows move it, and past either end move on to the item beside.
bool move_cursor(Act& a, std::size_t count, std::size_t page) {
  const std::size_t item = a.stop().item;
  const std::size_t at = a.state.cursor(item);
  const std::size_t last = count == 0 ? 0 : count - 1;
  switch (a.key.code) {
    case KeyCode::Up:
      if (at == 0 || count == 0)
        a.state.focus_previous();
      else
        a.state.set_cursor(item, at - 1);
      return true;
    case KeyCode::Down:
      if (at >= last)
        a.state.focus_next();
      else
        a.state.set_cursor(item, at + 1);
      return true;
    case KeyCode::Home:
      a.state.set_cursor(item, 0);
      return true;
    case KeyCode::End:
      a.state.set_cursor(item, last);
      return true;
    case KeyCode::PageUp:
      a.state.set_cursor(item, at > page ? at - page : 0);
      return true;
    case KeyCode::PageDown:
      a.state.set_cursor(item, std::min(last, at + page));
      return true;
    default:
      return false;
  }
}

bool is_space(const Act& a) { return is(a, KeyCode::Character) && a.key.character == U' '; }

void act_radio(Act& a) {
  const Stop& stop = a.stop();
  if (is_space(a)) {
    a.state.choose_radio(stop.members[a.state.cursor(stop.item)]);
    a.reaction.handled = true;
    return;
  }
  if (is(a, KeyCode::PageUp) || is(a, KeyCode::PageDown)) return;
  // A group may stand in a row or a column: left is up and right is down.
  Key key = a.key;
  if (key.code == KeyCode::Left) key.code = KeyCode::Up;
  if (key.code == KeyCode::Right) key.code = KeyCode::Down;
  Act arrows{a.state, a.layout, a.repertoire, key, {}};
  a.reaction.handled = move_cursor(arrows, stop.members.size(), 1);
}

// Keeps a list's cursor among the entries it shows.
void keep_in_view(DialogItem& list, std::size_t cursor, std::size_t rows) {
  if (cursor < list.top) list.top = static_cast<std::uint16_t>(cursor);
  if (rows > 0 && cursor >= list.top + rows) list.top = static_cast<std::uint16_t>(cursor - rows + 1);
}

void act_list(Act& a) {
  const std::size_t item = a.stop().item;
  DialogItem& list = a.item();
  const auto rows = static_cast<std::size_t>(a.layout.boxes[item].height);
  a.reaction.handled = true;
  if (is_space(a)) {
    a.state.choose_entry(item, a.state.cursor(item));
  } else if (is(a, KeyCode::Left)) {
    a.state.focus_previous();
  } else if (is(a, KeyCode::Right)) {
    a.state.focus_next();
  } else {
    a.reaction.handled = move_cursor(a, list.entries().size(), rows > 1 ? rows - 1 : 1);
  }
  keep_in_view(list, a.state.cursor(item), rows);
}

void act_combo(Act& a) {
  const std::size_t item = a.stop().item;
  const DialogItem& combo = a.item();
  if (!is_space(a)) {
    a.reaction.handled = move_between(a);
    return;
  }
  const auto chosen = std::find(combo.selected().begin(), combo.selected().end(), true);
  a.state.open_combo = item;
  a.state.combo_cursor =
      chosen == combo.selected().end() ? 0 : static_cast<std::size_t>(chosen - combo.selected().begin()) + 1;
  a.reaction.handled = true;
}

// The open list of a drop-down takes every key: Space and Enter choose the
// line under the cursor, Esc closes it as it was, Tab closes it and goes on.
void act_open_combo(Act& a) {
  const std::size_t item = *a.state.open_combo;
  const std::size_t lines = a.state.dialog().items()[item].entries().size() + 1;
  const auto rows = static_cast<std::size_t>(a.layout.open[item].height);
  std::size_t& cursor = a.state.combo_cursor;
  a.reaction.handled = true;
  switch (a.key.code) {
    case KeyCode::Up:
      cursor = cursor > 0 ? cursor - 1 : 0;
      return;
    case KeyCode::Down:
      cursor = std::min(lines - 1, cursor + 1);
      return;
    case KeyCode::Home:
      cursor = 0;
      return;
    case KeyCode::End:
      cursor = lines - 1;
      return;
    case KeyCode::PageUp:
      cursor = cursor > rows ? cursor - rows : 0;
      return;
    case KeyCode::PageDown:
      cursor = std::min(lines - 1, cursor + rows);
      return;
    case KeyCode::Enter:
      a.state.choose_combo(item, cursor == 0 ? std::nullopt : std::optional<std::size_t>(cursor - 1));
      a.state.open_combo.reset();
      return;
    case KeyCode::Escape:
    case KeyCode::Interrupt:
      a.state.open_combo.reset();
      return;
    case KeyCode::Tab:
    case KeyCode::BackTab:
      a.state.open_combo.reset();
      a.state.tab(a.key.code == KeyCode::Tab);
      return;
    default:
      break;
  }
  if (is_space(a)) {
    a.state.choose_combo(item, cursor == 0 ? std::nullopt : std::optional<std::size_t>(cursor - 1));
    a.state.open_combo.reset();
  }
}

void act_button(Act& a) {
  if (is_space(a) || is(a, KeyCode::Enter)) {
    a.reaction.handled = true;
    a.reaction.press = a.item().id;
    return;
  }
  a.reaction.handled = move_between(a);
}

// Columns: stop kind, its handler.
struct StopKeys {
  StopKind kind;
  void (*act)(Act&);
};
constexpr StopKeys kStopKeys[] = {
    // clang-format off
    {StopKind::Edit,   act_edit},
    {StopKind::Check,  act_check},
    {StopKind::Radio,  act_radio},
    {StopKind::List,   act_list},
    {StopKind::Combo,  act_combo},
    {StopKind::Button, act_button},
    // clang-format on
};

}  // namespace

Repertoire::Repertoire(const CodePage& page) : page_(page) {
  if (!page.single_byte()) return;
  std::string all(256, '\0');
  for (std::size_t b = 0; b < all.size(); ++b) all[b] = static_cast<char>(b);
  const std::u32string decoded = utf8_characters(page.decode(all));
  held_.assign(decoded.begin(), decoded.end());
  std::sort(held_.begin(), held_.end());
  // The bytes the code page leaves undefined decode as U+FFFD, which is no
  // character of it.
  held_.erase(std::remove(held_.begin(), held_.end(), U'\uFFFD'), held_.end());
}

std::string Repertoire::refusal(char32_t character) const {
  if (!page_.single_byte() || std::binary_search(held_.begin(), held_.end(), character)) return "";
  // What the table does not hold goes to the converter, whose refusal is the
  // host's message (and which has the last word on what it holds).
  std::string utf8;
  append_utf8(utf8, character);
  try {
    page_.encode(utf8);
    return "";
  } catch (const CodePageError& e) {
    return e.what();
  }
}

Reaction act(DialogState& state, const DialogLayout& layout, const Repertoire& repertoire, const Key& key) {
  Act a{state, layout, repertoire, key, {}};
  if (state.open_combo) {
    act_open_combo(a);
    return a.reaction;
  }
  if (state.focused() == nullptr) return a.reaction;
  for (const StopKeys& row : kStopKeys)
    if (row.kind == state.focused()->kind) row.act(a);
  return a.reaction;
}

}  // namespace ventarw::terminal
