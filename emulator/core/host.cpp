// The host's own state: which host is active, its slots, the slot whose entry
// point runs, trace lines and notes, and the messages modules show.
#include "emulator/core/host.h"

#include "emulator/core/shown_text.h"
#include "emulator/core/trace.h"

#include <algorithm>
#include <mutex>
#include <ostream>
#include <vector>

namespace ventarw {

namespace {

// The hosts alive, oldest first, with the thread each was made on.
std::mutex g_hosts_guard;
std::vector<Host*> g_hosts;

}  // namespace

Host::Host(Store& store, Clock& clock) : store_(store), clock_(clock), thread_(std::this_thread::get_id()) {
  {
    const std::lock_guard<std::mutex> guard(g_hosts_guard);
    g_hosts.push_back(this);
  }
  store_.add_user_watcher(this);
  outside_seen_ = store_.outside_changes();
}

Host::~Host() {
  store_.remove_user_watcher(this);
  const std::lock_guard<std::mutex> guard(g_hosts_guard);
  g_hosts.erase(std::remove(g_hosts.begin(), g_hosts.end(), this), g_hosts.end());
}

Host* Host::active() {
  if (t_running_ != nullptr) return t_running_;
  const std::lock_guard<std::mutex> guard(g_hosts_guard);
  for (auto it = g_hosts.rbegin(); it != g_hosts.rend(); ++it)
    if ((*it)->on_host_thread()) return *it;
  return g_hosts.empty() ? nullptr : g_hosts.back();
}

Slot& Host::open_slot(std::uint32_t user_id, std::string argline) {
  auto slot = std::make_unique<Slot>();
  // The smallest number no open slot holds: a closed slot's number first.
  std::uint16_t number = next_number_;
  if (!free_numbers_.empty()) {
    number = *free_numbers_.begin();
    free_numbers_.erase(free_numbers_.begin());
  } else {
    ++next_number_;
  }
  slot->number = number;
  slot->user_id = user_id;
  slot->multi_id = next_multi_id_++;
  slot->argline = std::move(argline);
  Slot& opened = *slot;
  by_handle_.emplace(opened.handle(), std::move(slot));
  opened.open_place = open_order_.size();
  open_order_.push_back(OpenPlace{&opened, opened.module});
  return opened;
}

void Host::close_slot(Slot& slot) {
  if (current_ == &slot) current_ = nullptr;
  const auto it = by_handle_.find(slot.handle());
  if (it == by_handle_.end() || it->second.get() != &slot) return;  // not one of this host's open slots
  free_numbers_.insert(slot.number);
  open_order_[slot.open_place] = OpenPlace{};
  if (++closed_places_ > open_order_.size() / 2) {
    std::erase_if(open_order_, [](const OpenPlace& place) { return place.slot == nullptr; });
    for (std::size_t place = 0; place < open_order_.size(); ++place) open_order_[place].slot->open_place = place;
    closed_places_ = 0;
  }
  if (slot.present) {
    const auto kept = names_.find(slot.user_id);
    if (kept != names_.end() && --kept->second.present == 0) names_.erase(kept);
  }
  by_handle_.erase(it);  // the slot goes last: `slot` is its own
}

Slot* Host::find_slot(LPSLOT handle) {
  // Nearly every call a module makes is about the slot whose entry point runs.
  if (current_ != nullptr && current_->handle() == handle) return current_;
  const auto it = by_handle_.find(handle);
  return it == by_handle_.end() ? nullptr : it->second.get();
}

void Host::make_present(Slot& slot) {
  if (slot.present) return;
  slot.present = true;
  ++names_[slot.user_id].present;
}

void Host::notice_outside_changes() {
  const std::uint64_t seen = store_.outside_changes();
  if (seen == outside_seen_) return;
  outside_seen_ = seen;
  users_reverted();
}

void Host::user_saved(std::uint32_t id) {
  const auto kept = names_.find(id);
  if (kept != names_.end()) kept->second.fresh = false;
}

void Host::users_reverted() {
  for (auto& [id, kept] : names_) kept.fresh = false;
}

BroadNames Host::read_names(std::uint32_t user_id) const {
  const std::optional<UserRecord> user = store_.find_user(user_id);
  const UserRecord none;
  const UserRecord& u = user ? *user : none;
  return encode_broad_names(u.FIRST, u.MIDDLE, u.LAST, u.HANDLE);
}

BroadRecord Host::broad_record(const Slot& slot) {
  const auto kept = names_.find(slot.user_id);
  const auto id = static_cast<std::int32_t>(slot.user_id);
  const auto number = static_cast<std::uint8_t>(slot.number);
  if (kept == names_.end()) return ventarw::broad_record(slot.multi_id, id, number, read_names(slot.user_id));
  if (!kept->second.fresh) {
    kept->second.names = read_names(slot.user_id);
    kept->second.fresh = true;
  }
  return ventarw::broad_record(slot.multi_id, id, number, kept->second.names);
}

void Host::write_line(std::string_view line) {
  if (trace_ != nullptr) *trace_ << line << '\n';
}

void Host::note(std::string_view text) {
  if (trace_ == nullptr) return;
  // Notes quote script text, as the calls' own lines do: escaped alike.
  std::string line = "# " + escaped(text);
  if (call_depth_ > 0) {
    pending_notes_.push_back(std::move(line));
  } else {
    write_line(line);
  }
}

void Host::end_call(const std::string* line) {
  if (--call_depth_ > 0) return;
  if (line != nullptr) write_line(*line);
  for (const std::string& pending : pending_notes_) write_line(pending);
  pending_notes_.clear();
}

std::int32_t Host::show_message(const char* text, const char* caption, std::uint32_t type) {
  ShownMessage message{text ? text : "", caption ? caption : "", type};
  if (tracing()) write_line(trace::message_box_line(text, caption, type));
  if (current_ != nullptr) current_->messages.push_back(message);
  if (message_sink_) message_sink_(message);
  return 1;  // IDOK: nobody is there to press another button
}

}  // namespace ventarw
