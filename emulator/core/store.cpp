// The default-user rule and the read-alter-store of a record, which every
// store shares.
#include "emulator/core/store.h"

namespace ventarw {

std::optional<std::uint32_t> Store::lowest_user_id() const {
  const std::vector<std::uint32_t> ids = user_ids();
  if (ids.empty()) return std::nullopt;
  // Relies on user_ids() giving ids in ascending order; a store that returned them unsorted would
  // change the default user.
  return ids.front();
}

std::optional<std::uint32_t> Store::default_caller(std::optional<std::uint32_t> wanted) const {
  if (!wanted) return lowest_user_id();
  // A missing wanted id gives nothing and does not fall back to the lowest user.
  if (!find_user(*wanted)) return std::nullopt;
  return wanted;
}

bool Store::update_user(std::uint32_t id, const std::function<bool(UserRecord&)>& alter) {
  StoreChange change(*this);
  std::optional<UserRecord> record = find_user(id);
  // Returning before commit() lets the destructor of `change` abandon it.
  if (!record) return false;
  // When `alter` refuses, the change still commits and the result is true.
  if (alter(*record)) save_user(*record);
  change.commit();
  return true;
}

void Store::keep_change(const std::string& id, const std::vector<std::string>& forget) {
  // Erasing comes before inserting, so an id that also stands in `forget` stays kept.
  for (const std::string& gone : forget) kept_.erase(gone);
  kept_.insert(id);
}

bool Store::change_kept(const std::string& id) const { return kept_.count(id) > 0; }

}  // namespace ventarw
