// Making an answer set from a slot's dialog: each control as the module
// reads it (VNGETSTRING's text, VNGETCHECK, the list's selection), its
// label, the answers files the slot's watch saw written, every text decoded
// from the board's code page.
#include "emulator/core/answer_set.h"

#include "emulator/core/control_labels.h"
#include "emulator/core/host.h"

#include <cstdio>
#include <random>

namespace ventarw {

namespace {

// Columns: line, its name as answer sets keep it.
struct LineName {
  SlotLine line;
  const char* name;
};
constexpr LineName kSlotLines[] = {
    {SlotLine::Run, "run"},       {SlotLine::Web, "web"},   {SlotLine::Ssh, "ssh"},
    {SlotLine::Telnet, "telnet"}, {SlotLine::Door, "door"},
};

// The controls a caller answers; the other items are the dialog's furniture.
constexpr ItemKind kAnswered[] = {ItemKind::Edit, ItemKind::ListBox, ItemKind::ComboBox, ItemKind::Check,
                                  ItemKind::Radio};

bool answered_kind(ItemKind kind) {
  for (const ItemKind k : kAnswered)
    if (k == kind) return true;
  return false;
}

// 128 random bits as hex: unique across the processes sharing a board
// without asking the database for a number.
std::string new_run_id() {
  std::random_device random;
  std::string id;
  for (int word = 0; word < 4; ++word) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(random()));
    id += hex;
  }
  return id;
}

std::string iso_time(const DateTime& t) {
  char text[48];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

// The item number of the first radio button of the group item `index` is in.
std::int32_t first_radio(const Dialog& dialog, std::size_t index) {
  const auto [first, last] = dialog.group_of(index);
  for (std::size_t k = first; k < last; ++k)
    if (dialog.items()[k].kind == ItemKind::Radio) return static_cast<std::int32_t>(dialog.items()[k].id) - 1000;
  return static_cast<std::int32_t>(dialog.items()[index].id) - 1000;
}

}  // namespace

const char* slot_line_name(SlotLine line) {
  for (const LineName& row : kSlotLines)
    if (row.line == line) return row.name;
  return "run";
}

std::string_view dialog_script_of(std::string_view argline) { return argline.substr(0, argline.find(',')); }

namespace {

// Each control's label as the callers saw it named (control_labels.h): a
// box or list by the text that names it, a check box by its own text, a
// radio button by its group's legend, else by the group's first button.
std::vector<std::string> labels_of(const Dialog& dialog) {
  const std::vector<std::size_t> named = control_labels(dialog);
  const auto& items = dialog.items();
  std::vector<std::string> labels(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].kind == ItemKind::Check) {
      labels[i] = items[i].text;
    } else if (items[i].kind == ItemKind::Radio) {
      const auto [first, last] = dialog.group_of(i);
      std::size_t lead = i;
      for (std::size_t k = first; k < last; ++k)
        if (items[k].kind == ItemKind::Radio) {
          lead = k;
          break;
        }
      labels[i] = named[lead] != kNoLabel ? items[named[lead]].text : items[lead].text;
    } else if (named[i] != kNoLabel) {
      labels[i] = items[named[i]].text;
    }
  }
  return labels;
}

}  // namespace

AnswerSet answer_set_of(Host& host, Slot& slot, const Dialog& dialog) {
  const CodePage page = board_code_page(host.store().load_settings());
  if (slot.run_id.empty()) slot.run_id = new_run_id();
  AnswerSet set;
  set.run = slot.run_id;
  set.page = ++slot.pages;
  set.questionnaire = page.decode(slot.argline);
  set.dialog_script = page.decode(dialog_script_of(slot.argline));
  set.user_id = slot.user_id;
  set.answered = iso_time(host.clock().now());
  set.line = slot_line_name(slot.line);
  const std::vector<std::string> labels = labels_of(dialog);
  const auto& items = dialog.items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const DialogItem& item = items[i];
    if (!answered_kind(item.kind)) continue;
    AnswerControl control;
    control.item = static_cast<std::int32_t>(item.id) - 1000;
    control.kind = item_kind_name(item.kind);
    control.label = page.decode(labels[i]);
    if (item.kind == ItemKind::Edit || item.kind == ItemKind::Radio) control.text = page.decode(item.text);
    if (item.kind == ItemKind::Radio) control.group = first_radio(dialog, i);
    control.checked = item.checked;
    control.multiple = item.is_multiple();
    for (const std::uint16_t position : item.selection())
      if (position < item.entries().size())
        control.chosen.push_back(AnswerChoice{position, page.decode(item.entries()[position])});
    set.controls.push_back(std::move(control));
  }
  for (const SlotWatch::AnswersFile& file : slot.watch.answers_files())
    set.files.push_back(AnswerFile{page.decode(file.dos_name), file.numbered});
  return set;
}

}  // namespace ventarw
