// The caller's choices. A control that no answer can reach (a second item
// with the identifier of one before it) takes no focus and keeps its state,
// as the page shows it disabled. The dialog opens on its first control, of
// a radio group on the button chosen, as the page does.
#include "emulator/terminal/dialog_state.h"

#include "emulator/core/box_text.h"

#include "emulator/terminal/charset.h"
#include "emulator/terminal/dialog_layout.h"
#include "emulator/web/dialog_form.h"
#include "emulator/web/html.h"
#include "questionnaire/item_id.h"

#include <algorithm>

namespace ventarw::terminal {

namespace {

// The stop of each kind of item. Columns: kind, its stop.
struct KindStop {
  ItemKind kind;
  StopKind stop;
};
constexpr KindStop kKindStops[] = {
    // clang-format off
    {ItemKind::Edit,     StopKind::Edit},
    {ItemKind::Check,    StopKind::Check},
    {ItemKind::Radio,    StopKind::Radio},
    {ItemKind::ListBox,  StopKind::List},
    {ItemKind::ComboBox, StopKind::Combo},
    {ItemKind::Button,   StopKind::Button},
    // clang-format on
};

const KindStop* stop_of(ItemKind kind) {
  for (const KindStop& row : kKindStops)
    if (row.kind == kind) return &row;
  return nullptr;
}

// The text of an edit box as the page shows it, lines broken by LF; a box
// of one line shows the module's text without its line breaks, as the
// page's field of one line does, and left alone it gives no answer.
std::u32string shown_text(const DialogItem& item, const CodePage& page) {
  std::u32string text = utf8_characters(web::page_text(page.decode(item.text)));
  if (holds_one_line(item)) std::erase(text, U'\n');
  return text;
}

}  // namespace

DialogState::DialogState(Dialog dialog, const CodePage& page)
    : dialog_(std::move(dialog)), edits_(dialog_.items().size()), cursors_(dialog_.items().size(), 0) {
  auto& items = dialog_.items();
  const bool counts_bytes = !page.single_byte();
  std::vector<bool> grouped(items.size(), false);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const KindStop* kind = stop_of(items[i].kind);
    if (kind == nullptr) continue;
    if (kind->stop == StopKind::Button) {
      stops_.push_back({StopKind::Button, i, {}});
      continue;
    }
    if (kind->stop == StopKind::Radio) {
      if (grouped[i]) continue;
      // A group's buttons: one of them checked at most, the last one the
      // script checked, as a page with several checked keeps the last.
      const auto [first, last] = dialog_.group_of(i);
      Stop stop{StopKind::Radio, i, {}};
      std::optional<std::size_t> chosen;
      for (std::size_t k = first; k < last; ++k) {
        if (items[k].kind != ItemKind::Radio) continue;
        grouped[k] = true;
        if (items[k].checked) chosen = k;
        if (web::answerable(dialog_, k)) stop.members.push_back(k);
      }
      for (std::size_t k = first; k < last; ++k)
        if (items[k].kind == ItemKind::Radio) items[k].checked = chosen == k;
      if (stop.members.empty()) continue;
      stop.item = stop.members.front();
      const auto at = std::find(stop.members.begin(), stop.members.end(), chosen.value_or(stop.item));
      cursors_[stop.item] = at == stop.members.end() ? 0 : static_cast<std::size_t>(at - stop.members.begin());
      stops_.push_back(std::move(stop));
      continue;
    }
    if (!web::answerable(dialog_, i)) continue;
    if (kind->stop == StopKind::Edit)
      edits_[i].emplace(shown_text(items[i], page), items[i].limit, edit_lines(items[i]) > 1, counts_bytes);
    stops_.push_back({kind->stop, i, {}});
  }
  // The first control that takes answers, else the first button.
  for (std::size_t s = 0; s < stops_.size(); ++s)
    if (stops_[s].kind != StopKind::Button) {
      focus_ = s;
      break;
    }
}

void DialogState::set_focus(std::size_t stop) {
  if (stop < stops_.size()) focus_ = stop;
  open_combo.reset();
}

bool DialogState::focus_next() {
  if (focus_ + 1 >= stops_.size()) return false;
  set_focus(focus_ + 1);
  return true;
}

bool DialogState::focus_previous() {
  if (focus_ == 0) return false;
  set_focus(focus_ - 1);
  return true;
}

void DialogState::tab(bool forward) {
  if (stops_.empty()) return;
  set_focus(forward ? (focus_ + 1) % stops_.size() : (focus_ + stops_.size() - 1) % stops_.size());
}

EditText* DialogState::edit(std::size_t item) {
  return item < edits_.size() && edits_[item] ? &*edits_[item] : nullptr;
}
const EditText* DialogState::edit(std::size_t item) const {
  return item < edits_.size() && edits_[item] ? &*edits_[item] : nullptr;
}

void DialogState::set_cursor(std::size_t item, std::size_t value) { cursors_[item] = value; }

void DialogState::toggle_check(std::size_t item) { dialog_.items()[item].checked = !dialog_.items()[item].checked; }

void DialogState::choose_radio(std::size_t item) {
  auto& items = dialog_.items();
  const auto [first, last] = dialog_.group_of(item);
  for (std::size_t k = first; k < last; ++k)
    if (items[k].kind == ItemKind::Radio) items[k].checked = k == item;
}

void DialogState::choose_entry(std::size_t item, std::size_t entry) {
  DialogItem& list = dialog_.items()[item];
  if (entry >= list.entries().size()) return;
  std::vector<bool>& selected = list.edit_selected();
  if (list.is_multiple()) {
    selected[entry] = !selected[entry];
    return;
  }
  std::fill(selected.begin(), selected.end(), false);
  selected[entry] = true;
}

void DialogState::choose_combo(std::size_t item, std::optional<std::size_t> entry) {
  DialogItem& combo = dialog_.items()[item];
  std::vector<bool>& selected = combo.edit_selected();
  std::fill(selected.begin(), selected.end(), false);
  if (entry && *entry < combo.entries().size()) selected[*entry] = true;
}

Answers DialogState::answers(const CodePage& page, std::optional<Refusal>& refused) const {
  Answers answers;
  refused.reset();
  const auto& items = dialog_.items();
  const auto number = [](const DialogItem& item) { return static_cast<std::int32_t>(item.id) - kItemIdBase; };
  for (const Stop& stop : stops_) {
    const DialogItem& item = items[stop.item];
    switch (stop.kind) {
      case StopKind::Edit: {
        // A box left as the module set it keeps that text, uncut.
        const EditText& edit = *this->edit(stop.item);
        if (!edit.changed()) break;
        // Line breaks as an edit control holds them, as a browser posts them.
        std::string text;
        for (const char32_t c : edit.text()) {
          if (c == U'\n')
            text += "\r\n";
          else
            append_utf8(text, c);
        }
        if (std::string why = text_refusal(text, holds_one_line(item)); !why.empty()) {
          if (!refused) refused = Refusal{stop.item, std::move(why)};
          break;
        }
        try {
          answers.emplace_back(number(item), page.encode(text));
        } catch (const CodePageError& e) {
          if (!refused) refused = Refusal{stop.item, e.what()};
        }
        break;
      }
      case StopKind::Check:
        answers.emplace_back(number(item), item.checked);
        break;
      case StopKind::Radio: {
        // The button chosen, which unchecks the others; with none, all unchecked.
        bool chosen = false;
        for (const std::size_t k : stop.members)
          if (items[k].checked) {
            answers.emplace_back(number(items[k]), true);
            chosen = true;
          }
        if (!chosen)
          for (const std::size_t k : stop.members) answers.emplace_back(number(items[k]), false);
        break;
      }
      case StopKind::List:
      case StopKind::Combo: {
        EntryPositions chosen;
        for (std::size_t k = 0; k < item.selected().size(); ++k)
          if (item.selected()[k]) chosen.at.push_back(k);
        if (chosen.at.empty() && !item.is_multiple()) break;
        answers.emplace_back(number(item), std::move(chosen));
        break;
      }
      case StopKind::Button:
        break;
    }
  }
  return answers;
}

}  // namespace ventarw::terminal
