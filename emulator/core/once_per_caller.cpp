// The once-per-caller check: the setting's names against the argument
// line's dialog script, then the caller's answer sets.
#include "emulator/core/once_per_caller.h"

#include "emulator/core/answer_set.h"
#include "platform/dos_name.h"

#include <algorithm>

namespace ventarw {

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool names(std::string_view list, std::string_view dialog_script) {
  while (!list.empty()) {
    const std::size_t cut = std::min(list.find(';'), list.size());
    const std::string_view name = trimmed(list.substr(0, cut));
    if (!name.empty() && dos_same_name(name, dialog_script)) return true;
    list.remove_prefix(std::min(cut + 1, list.size()));
  }
  return false;
}

}  // namespace

bool once_per_caller(const Settings& settings, std::string_view argline) {
  if (settings.once_per_caller.empty()) return false;
  const std::string script = board_code_page(settings).decode(trimmed(dialog_script_of(argline)));
  return names(settings.once_per_caller, script);
}

bool answered_before(const Store& store, std::uint32_t user, std::string_view argline) {
  const Settings settings = store.load_settings();
  if (!once_per_caller(settings, argline)) return false;
  const std::string script = board_code_page(settings).decode(trimmed(dialog_script_of(argline)));
  const std::vector<AnswerSet> sets = store.answer_sets(user);
  return std::any_of(sets.begin(), sets.end(),
                     [&](const AnswerSet& set) { return dos_same_name(set.dialog_script, script); });
}

}  // namespace ventarw
