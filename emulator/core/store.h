// Where the host keeps user records and system settings. The host reads and
// writes through this interface only; an in-memory store serves tests and
// batch runs, a database store serves the command line and the web.
#pragma once

#include "emulator/core/answer_set.h"
#include "emulator/core/settings.h"
#include "emulator/core/user_record.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace ventarw {

// A store that cannot do what it was asked (a database error).
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Store {
 public:
  virtual ~Store() = default;

  virtual std::optional<UserRecord> find_user(std::uint32_t id) const = 0;
  // All user ids in ascending order.
  virtual std::vector<std::uint32_t> user_ids() const = 0;
  // Inserts the record, or replaces the one with the same ID; texts longer
  // than their fields are cut to the fields' widths.
  virtual void save_user(const UserRecord& record) = 0;

  virtual Settings load_settings() const = 0;
  virtual void save_settings(const Settings& settings) = 0;

  // Answer sets (answer_set.h), kept inside the change that is open, as a
  // record is; the id is the store's. A store that keeps none (the fuzz and
  // benchmark hosts') takes them and gives none back.
  virtual void save_answer_set(const AnswerSet& set) { (void)set; }
  // Every set kept, or one user's, in the order kept.
  virtual std::vector<AnswerSet> answer_sets(std::optional<std::uint32_t> user = {}) const {
    (void)user;
    return {};
  }
  // Removes one user's sets; gives how many went.
  virtual std::size_t delete_answer_sets(std::uint32_t user) {
    (void)user;
    return 0;
  }

  // The lowest user id, the default user of a run; nothing for no users.
  std::optional<std::uint32_t> lowest_user_id() const;
  // The caller of a run or an open server: `wanted` when the store holds that
  // user, the lowest user id when none is wanted; nothing when the one wanted
  // is missing or there are no users (the command says which).
  std::optional<std::uint32_t> default_caller(std::optional<std::uint32_t> wanted) const;

  // A change: what is written from begin_change to commit_change is kept
  // whole or not at all, and no other process's change comes in between.
  // begin_change fails before anything is written when the store cannot be
  // written. Changes nest: only the outermost one commits, and an inner one
  // abandoned takes back its own writes and no others, so that a host run
  // of several steps in one change keeps what the steps before a failed one
  // did, as if each had been a change of its own.
  virtual void begin_change() {}
  virtual void commit_change() {}
  virtual void abandon_change() noexcept {}

  // The id of a change of files kept with the record change (change_journal.h):
  // written inside the open change, so that it is committed with it, with
  // the ids of earlier changes whose journals are gone, which are forgotten.
  virtual void keep_change(const std::string& id, const std::vector<std::string>& forget);
  // Whether a change of that id was committed.
  virtual bool change_kept(const std::string& id) const;
  // After the commit of a change kept with files: makes sure the commit is
  // on the disk, where the store's commits are not synced of themselves.
  virtual void sync_committed() {}

  // A read: everything read from begin_read to end_read comes from one state
  // of the store, however many lookups it takes. Inside a change it is that
  // change's.
  virtual void begin_read() {}
  virtual void end_read() noexcept {}

  // Reads the user's record, lets `alter` change it and stores it unless
  // `alter` says no, as one change; false (and nothing stored) when there is
  // no such user.
  virtual bool update_user(std::uint32_t id, const std::function<bool(UserRecord&)>& alter);

  // Who keeps copies of records (the host keeps its callers' names for the
  // broadcasts) hears of each record saved, of every change rolled back, and
  // asks whether another process changed the store since it last looked: a
  // number that differs from the one given before says so.
  class UserWatcher {
   public:
    virtual void user_saved(std::uint32_t id) = 0;
    virtual void users_reverted() = 0;

   protected:
    ~UserWatcher() = default;
  };
  void add_user_watcher(UserWatcher* watcher) { watchers_.push_back(watcher); }
  void remove_user_watcher(UserWatcher* watcher) { std::erase(watchers_, watcher); }
  virtual std::uint64_t outside_changes() const { return 0; }

 protected:
  void tell_saved(std::uint32_t id) const {
    for (UserWatcher* w : watchers_) w->user_saved(id);
  }
  void tell_reverted() const noexcept {
    for (UserWatcher* w : watchers_) w->users_reverted();
  }

 private:
  std::vector<UserWatcher*> watchers_;
  std::set<std::string> kept_;  // a store kept in memory keeps its change ids there
};

// A read of a store for a scope.
class StoreRead {
 public:
  explicit StoreRead(Store& store) : store_(store) { store_.begin_read(); }
  ~StoreRead() { store_.end_read(); }
  StoreRead(const StoreRead&) = delete;
  StoreRead& operator=(const StoreRead&) = delete;

 private:
  Store& store_;
};

// A change of a store for a scope: rolled back unless committed.
class StoreChange {
 public:
  explicit StoreChange(Store& store) : store_(store) { store_.begin_change(); }
  ~StoreChange() {
    if (open_) store_.abandon_change();
  }
  StoreChange(const StoreChange&) = delete;
  StoreChange& operator=(const StoreChange&) = delete;
  void commit() {
    open_ = false;
    store_.commit_change();
  }

 private:
  Store& store_;
  bool open_ = true;
};

}  // namespace ventarw
