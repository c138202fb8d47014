// The session table. Requests lock a session and may then take the table's
// lock; the idle sweep, which holds the table's lock, therefore only tries a
// session's lock and passes over a session that is busy.
#include "emulator/web/sessions.h"

#include "emulator/web/secrets.h"

namespace ventarw::web {

std::shared_ptr<Session> SessionTable::create(std::uint32_t user_id, SteadyTime now) {
  auto session = std::make_shared<Session>();
  session->id = random_token();
  session->form_token = random_token();
  session->user_id = user_id;
  session->last_seen = now;
  std::lock_guard lock(mutex_);
  if (sessions_.size() >= capacity_) return nullptr;
  sessions_.emplace(session->id, session);
  return session;
}

std::shared_ptr<Session> SessionTable::find(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(id);
  return it == sessions_.end() ? nullptr : it->second;
}

std::shared_ptr<Session> SessionTable::remove(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return nullptr;
  std::shared_ptr<Session> session = std::move(it->second);
  sessions_.erase(it);
  return session;
}

std::vector<std::shared_ptr<Session>> SessionTable::remove_idle(SteadyTime cutoff) {
  std::vector<std::shared_ptr<Session>> idle;
  std::lock_guard lock(mutex_);
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    std::unique_lock session_lock(it->second->mutex, std::try_to_lock);
    // A session busy with a request is not idle.
    if (session_lock.owns_lock() && it->second->last_seen < cutoff) {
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
  for (auto& [id, session] : sessions_) all.push_back(std::move(session));
  sessions_.clear();
  return all;
}

std::size_t SessionTable::size() const {
  std::lock_guard lock(mutex_);
  return sessions_.size();
}

}  // namespace ventarw::web
