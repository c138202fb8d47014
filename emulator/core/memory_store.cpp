// The in-memory store: a map of records and one settings value.
#include "emulator/core/memory_store.h"

namespace ventarw {

// Keeps users in a map by ID and the settings in one value. Lookups hand out copies, so a caller's
// edits count only once they are saved, and both saves pass the data through its fit function.
std::optional<UserRecord> MemoryStore::find_user(std::uint32_t id) const {
  auto it = users_.find(id);
  if (it == users_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::uint32_t> MemoryStore::user_ids() const {
  std::vector<std::uint32_t> ids;
  for (const auto& [id, record] : users_) ids.push_back(id);
  return ids;
}

void MemoryStore::save_user(const UserRecord& record) {
  UserRecord fitted = record;
  fit_user_record(fitted);
  // Adds or replaces the record before tell_saved runs, so a lookup made from there finds the new
  // one.
  users_[fitted.ID] = fitted;
  tell_saved(fitted.ID);
}

void MemoryStore::save_settings(const Settings& settings) {
  settings_ = settings;
  fit_settings(settings_);
}

void MemoryStore::save_answer_set(const AnswerSet& set) {
  answer_sets_.push_back(set);
  answer_sets_.back().id = answer_sets_.size() == 1 ? 1 : answer_sets_[answer_sets_.size() - 2].id + 1;
}

std::vector<AnswerSet> MemoryStore::answer_sets(std::optional<std::uint32_t> user) const {
  std::vector<AnswerSet> sets;
  for (const AnswerSet& set : answer_sets_)
    if (!user || set.user_id == *user) sets.push_back(set);
  return sets;
}

std::size_t MemoryStore::delete_answer_sets(std::uint32_t user) {
  return std::erase_if(answer_sets_, [user](const AnswerSet& set) { return set.user_id == user; });
}

}  // namespace ventarw
