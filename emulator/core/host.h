// The host: its slots, the store of users and settings, the clock and the
// trace. It has one method per host function of the API list, generated
// from that list, which the exported functions (exports.cpp) call.
#pragma once

#include "emulator/core/broadcast.h"
#include "emulator/core/change_journal.h"
#include "emulator/core/clock.h"
#include "emulator/core/host_lock.h"
#include "emulator/core/slot.h"
#include "emulator/core/store.h"
#include "host/ventarw.h"

#include <functional>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace ventarw {

// Receives each message a module shows with MessageBox.
using MessageSink = std::function<void(const ShownMessage&)>;

// A place in the host's list of open slots; empty once its slot closed.
struct OpenPlace {
  Slot* slot = nullptr;
  const Module* module = nullptr;  // the slot's, kept here for walks that call every module
};

class Host final : private Store::UserWatcher {
 public:
  // The exported functions serve the host whose entry point runs on the
  // calling thread (CurrentSlot); outside one, the newest host made on that
  // thread, else the newest of all. Hosts may end in any order.
  Host(Store& store, Clock& clock);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  static Host* active();

  Store& store() { return store_; }
  Clock& clock() { return clock_; }

  // Tracing is on while a stream is set.
  void set_trace(std::ostream* out) { trace_ = out; }
  bool tracing() const { return trace_ != nullptr; }
  void set_message_sink(MessageSink sink) { message_sink_ = std::move(sink); }

  Slot& open_slot(std::uint32_t user_id, std::string argline);
  // The number the next new slot takes (VNSLOT), before any slot opened: a
  // door is one node of a board, and its slot is the node's number.
  void number_slots_from(std::uint16_t first) {
    if (by_handle_.empty() && free_numbers_.empty() && first > 0) next_number_ = first;
  }
  void close_slot(Slot& slot);
  Slot* find_slot(LPSLOT handle);

  // The open slots in opening order: the order broadcasts and the roll call
  // visit them. A slot joins and leaves it in constant time (amortized). No
  // slot opens or closes during a walk.
  class OpenSlots {
   public:
    class iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = Slot;
      using difference_type = std::ptrdiff_t;
      using pointer = Slot*;
      using reference = Slot&;
      iterator() = default;
      iterator(const OpenPlace* at, const OpenPlace* end) : at_(at), end_(end) { skip_closed(); }
      Slot& operator*() const { return *at_->slot; }
      Slot* operator->() const { return at_->slot; }
      iterator& operator++() {
        ++at_;
        skip_closed();
        return *this;
      }
      iterator operator++(int) {
        iterator before = *this;
        ++*this;
        return before;
      }
      bool operator==(const iterator& other) const { return at_ == other.at_; }

     private:
      void skip_closed() {
        while (at_ != end_ && at_->slot == nullptr) ++at_;
      }
      const OpenPlace* at_ = nullptr;
      const OpenPlace* end_ = nullptr;
    };
    explicit OpenSlots(const Host& host) : host_(host) {}
    iterator begin() const { return iterator(places().data(), places().data() + places().size()); }
    iterator end() const { return iterator(places().data() + places().size(), places().data() + places().size()); }
    std::size_t size() const { return host_.by_handle_.size(); }
    bool empty() const { return host_.by_handle_.empty(); }

   private:
    const std::vector<OpenPlace>& places() const { return host_.open_order_; }
    const Host& host_;
  };
  OpenSlots slots() const { return OpenSlots(*this); }
  // Calls visit(slot, module) for each open slot but `except` that runs a
  // module, in opening order; a walk that reads no slot's own memory, since
  // the slots lie far apart and a broadcast visits every one.
  template <class Visit>
  void each_running(const Slot* except, Visit&& visit) const {
    for (const OpenPlace& place : open_order_)
      if (place.module != nullptr && place.slot != except) visit(*place.slot, *place.module);
  }
  // The module the slot runs from now on (null: none).
  void set_module(Slot& slot, const Module* module) {
    slot.module = module;
    if (slot.open_place < open_order_.size() && open_order_[slot.open_place].slot == &slot)
      open_order_[slot.open_place].module = module;
  }

  // The other slots are told of this slot's caller from now on; their names
  // are kept for the broadcasts while one of their slots is present, and
  // read again only when their record is saved or the store changes
  // otherwise.
  void make_present(Slot& slot);
  // Before a run of broadcasts: forgets every name kept when another process
  // changed the store since the last look.
  void notice_outside_changes();
  // The record the broadcasts give of the slot's caller.
  BroadRecord broad_record(const Slot& slot);

  // The slot whose entry point is running, or null.
  Slot* current_slot() { return current_; }
  class CurrentSlot {
   public:
    CurrentSlot(Host& host, Slot& slot) : host_(host), previous_(host.current_), previous_running_(t_running_) {
      host.current_ = &slot;
      t_running_ = &host;
    }
    ~CurrentSlot() {
      host_.current_ = previous_;
      t_running_ = previous_running_;
    }
    CurrentSlot(const CurrentSlot&) = delete;
    CurrentSlot& operator=(const CurrentSlot&) = delete;

   private:
    Host& host_;
    Slot* previous_;
    Host* previous_running_;
  };
  // The lock this host shares with other host processes over the same drives
  // or database; none for a host that shares nothing (tests, memory stores).
  void set_lock(HostLock* lock) { lock_ = lock; }

  // The journal that keeps the files the modules change with the record
  // changes (change_journal.h); none: files are changed as they come.
  void set_journal(ChangeJournal* journal) { journal_ = journal; }
  ChangeJournal* journal() { return journal_; }
  // The file layer's ask before a file is opened for writing, and a change
  // of a file that went wrong; both fail the innermost entry scope.
  bool file_will_change(const char* dos_name, std::uint32_t way);
  void file_change_failed(const std::string& why);

  // A run of entry-point calls that may write: the host lock is taken, any
  // journal a stopped process left resolved, and a change of the store
  // begun, any of which may fail before a module is called; commit() keeps
  // the record changes and the files the calls made, and leaving the scope
  // without it puts both back. Scopes nest. commit() throws ChangeNotKept
  // when a file change failed or the outermost change could not be kept
  // whole (its files are then back as they were).
  class EntryScope {
   public:
    explicit EntryScope(Host& host);
    ~EntryScope();
    EntryScope(const EntryScope&) = delete;
    EntryScope& operator=(const EntryScope&) = delete;
    void commit();

   private:
    // The journal's level of this scope, begun after the store's change.
    struct Level {
      explicit Level(Host& host);
      ChangeJournal* journal;
    };
    bool committed_after_all(const std::string& id) const noexcept;
    Host& host_;
    HostLock::Hold hold_;
    StoreChange change_;
    Level level_;
    bool open_ = true;
  };

  // Entry points run only on the thread that made the host.
  bool on_host_thread() const { return std::this_thread::get_id() == thread_; }

  // Trace output. A note is a "# " line; notes made during a host call
  // follow that call's line.
  void begin_call() { ++call_depth_; }
  void end_call(const std::string* line);
  void note(std::string_view text);
  void write_line(std::string_view line);

  // MessageBoxA: recorded on the current slot, handed to the sink, traced.
  std::int32_t show_message(const char* text, const char* caption, std::uint32_t type);

  // The host API, one method per row, the slot resolved from its handle.
#define VENTARW_HOST_METHOD_SLOT(result, name, ...) VN_T_##result name(Slot& slot VN_TAIL(VN_PARAM, __VA_ARGS__));
#define VENTARW_HOST_METHOD_FREE(result, name, ...) VN_T_##result name(VN_LIST(VN_PARAM, __VA_ARGS__));
#define VENTARW_HOST_METHOD(form, result, name, member, ...) \
  VN_CAT(VENTARW_HOST_METHOD_, form)(result, name, __VA_ARGS__)
  VENTARW_HOST_API(VENTARW_HOST_METHOD)
#undef VENTARW_HOST_METHOD
#undef VENTARW_HOST_METHOD_FREE
#undef VENTARW_HOST_METHOD_SLOT

 private:
  void user_saved(std::uint32_t id) override;
  void users_reverted() override;
  BroadNames read_names(std::uint32_t user_id) const;

  std::optional<UserRecord> user_of(const Slot& slot) const { return store_.find_user(slot.user_id); }
  template <class T>
  T user_number(const Slot& slot, T UserRecord::*field) const;
  template <class T>
  void set_user_number(Slot& slot, T UserRecord::*field, T value);
  char* user_text(const Slot& slot, std::string UserRecord::*field, char* text, std::uint16_t size) const;
  char* set_user_text(Slot& slot, const char* api_name, const char* text);
  char* format_date(std::string Settings::*picture, std::uint32_t date, char* text, std::uint16_t size);

  Store& store_;
  Clock& clock_;
  HostLock* lock_ = nullptr;
  ChangeJournal* journal_ = nullptr;
  std::thread::id thread_;
  std::ostream* trace_ = nullptr;
  MessageSink message_sink_;
  std::unordered_map<LPSLOT, std::unique_ptr<Slot>> by_handle_;  // the open slots by their handle
  // The open slots in opening order, a closed one's place empty until the
  // places are closed up (when they are half of them).
  std::vector<OpenPlace> open_order_;
  std::size_t closed_places_ = 0;
  // The names of each caller present, with the number of their slots present.
  struct KeptNames {
    BroadNames names{};
    unsigned present = 0;
    bool fresh = false;  // read since the record last changed
  };
  std::unordered_map<std::uint32_t, KeptNames> names_;
  std::uint64_t outside_seen_ = 0;
  std::set<std::uint16_t> free_numbers_;  // numbers below next_number_ no slot holds
  std::uint16_t next_number_ = 1;         // above every number in use
  Slot* current_ = nullptr;
  static inline thread_local Host* t_running_ = nullptr;  // the host whose entry point runs on this thread
  std::int32_t next_multi_id_ = 1;
  int call_depth_ = 0;
  std::vector<std::string> pending_notes_;
};

}  // namespace ventarw
