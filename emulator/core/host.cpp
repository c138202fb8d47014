// The host's own state: which host is active, its slots, the slot whose entry
// point runs, trace lines and notes, and the messages modules show.
#include "emulator/core/host.h"

#include "emulator/core/shown_text.h"
#include "emulator/core/trace.h"

#include <algorithm>
#include <ostream>

namespace ventarw {

namespace {
Host* g_active = nullptr;
}

Host::Host(Store& store, Clock& clock)
    : store_(store), clock_(clock), previous_active_(g_active), thread_(std::this_thread::get_id()) {
  g_active = this;
}

Host::~Host() {
  if (g_active == this) g_active = previous_active_;
}

Host* Host::active() { return g_active; }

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
  by_handle_.emplace(slot->handle(), slot.get());
  slots_.push_back(std::move(slot));
  return *slots_.back();
}

void Host::close_slot(Slot& slot) {
  if (current_ == &slot) current_ = nullptr;
  if (by_handle_.erase(slot.handle()) == 0) return;  // not one of this host's open slots
  free_numbers_.insert(slot.number);
  // Slots stay in opening order: the order broadcasts and the roll call visit them.
  const auto it = std::find_if(slots_.begin(), slots_.end(), [&](const auto& s) { return s.get() == &slot; });
  if (it != slots_.end()) slots_.erase(it);
}

Slot* Host::find_slot(LPSLOT handle) {
  const auto it = by_handle_.find(handle);
  return it == by_handle_.end() ? nullptr : it->second;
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
