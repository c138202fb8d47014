// The session table. Requests lock a session and may then take the table's
// lock; the idle sweep, which holds the table's lock, therefore only tries a
// session's lock and passes over a session that is busy.
#include "emulator/web/sessions.h"

#include "emulator/web/secrets.h"

namespace ventarw::web {

// Displacing comes before the capacity check, so a user can replace their own session even in a
// full table: with 1000 of 1000 taken, the erase leaves 999 and the new one fits. A null session
// therefore never comes with a displaced one.
SessionTable::Created SessionTable::create(std::uint32_t user_id, SteadyTime now) {
  auto session = std::make_shared<Session>();
  session->id = random_token();
  session->form_token = random_token();
  session->claim_key = random_token();
  session->user_id = user_id;
  session->last_seen = now;
  Created created;
  std::lock_guard lock(mutex_);
  if (one_per_user_) {
    if (auto it = by_user_.find(user_id); it != by_user_.end()) {
      // Used without an end() check: by_user_ must only name ids present in sessions_, so whatever
      // erases a session has to clear its entry here under the same lock.
      auto earlier = sessions_.find(it->second);
      created.displaced = std::move(earlier->second);
      sessions_.erase(earlier);
      by_user_.erase(it);
    }
  }
  if (sessions_.size() >= capacity_) return created;
  sessions_.emplace(session->id, session);
  if (one_per_user_) by_user_.emplace(user_id, session->id);
  created.session = std::move(session);
  return created;
}

// Call with mutex_ held. The id is compared so that only an entry naming this very session goes;
// without one_per_user_ the map is empty and nothing happens.
void SessionTable::forget_user(const Session& session) {
  auto it = by_user_.find(session.user_id);
  if (it != by_user_.end() && it->second == session.id) by_user_.erase(it);
}

// The returned pointer keeps the session alive, but another thread may take it out of the table as
// soon as the lock is released.
std::shared_ptr<Session> SessionTable::find(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(id);
  return it == sessions_.end() ? nullptr : it->second;
}

std::shared_ptr<Session> SessionTable::find_user(std::uint32_t user_id) const {
  std::lock_guard lock(mutex_);
  auto it = by_user_.find(user_id);
  if (it == by_user_.end()) return nullptr;
  auto session = sessions_.find(it->second);
  return session == sessions_.end() ? nullptr : session->second;
}

std::shared_ptr<Session> SessionTable::remove(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return nullptr;
  std::shared_ptr<Session> session = std::move(it->second);
  sessions_.erase(it);
  forget_user(*session);
  return session;
}

std::vector<std::shared_ptr<Session>> SessionTable::remove_idle(SteadyTime cutoff) {
  std::vector<std::shared_ptr<Session>> idle;
  std::lock_guard lock(mutex_);
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    std::unique_lock session_lock(it->second->mutex, std::try_to_lock);
    // A session busy with a request is not idle.
    if (session_lock.owns_lock() && it->second->last_seen < cutoff) {
      // Must precede the move, which leaves it->second null. The vector then keeps the session
      // alive while session_lock, released at the end of this pass, still refers to its mutex.
      forget_user(*it->second);
      idle.push_back(std::move(it->second));
      it = sessions_.erase(it);
    } else {
      ++it;
    }
  }
  return idle;
}

std::vector<std::shared_ptr<Session>> SessionTable::remove_all() {
  std::vector<std::shared_ptr<Session>> all;
  std::lock_guard lock(mutex_);
  // Takes busy sessions too, as no session lock is tried. The null pointers left behind are
  // cleared before mutex_ is released.
  for (auto& [id, session] : sessions_) all.push_back(std::move(session));
  sessions_.clear();
  by_user_.clear();
  return all;
}

std::vector<std::shared_ptr<Session>> SessionTable::all() const {
  std::vector<std::shared_ptr<Session>> all;
  std::lock_guard lock(mutex_);
  for (const auto& [id, session] : sessions_) all.push_back(session);
  return all;
}

std::size_t SessionTable::size() const {
  std::lock_guard lock(mutex_);
  return sessions_.size();
}

}  // namespace ventarw::web
