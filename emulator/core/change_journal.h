// The journal that makes the files a module changes in a run of entry-point
// calls one change with the run's record change: kept together or undone
// together. Before the first change of each file of the outermost change a
// synced entry on the file's drive says how to put it back; at the commit
// the changed files and their folders are synced, the record change is
// committed with the change's id, and the journal removed. A journal left by
// a stop is resolved at the next take of the host lock: kept when its id was
// committed, undone otherwise.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ventarw {

class Store;

// A change of files and records that was not kept: the files are back as
// they were, the record change abandoned.
class ChangeNotKept : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A journal left behind that could not be resolved: no module runs until it is.
class JournalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The hidden files of the journal in each drive's root: the prefix, then the
// change's id.
inline constexpr const char kJournalPrefix[] = ".ventarw-journal.";

class ChangeJournal {
 public:
  // `roots`: the folder of every drive the host maps, where journals left by
  // a stop are looked for.
  explicit ChangeJournal(std::vector<std::string> roots);
  ChangeJournal(const ChangeJournal&) = delete;
  ChangeJournal& operator=(const ChangeJournal&) = delete;

  // Off, files are changed as before, neither journaled nor synced: only the
  // benchmarks' comparison turns it off.
  void set_enabled(bool enabled) { enabled_ = enabled; }
  bool enabled() const { return enabled_; }

  // Changes nest as the host's entry scopes do; the first level is the
  // outermost change.
  void begin_level();
  // An inner level's undo steps become its parent's.
  void commit_inner();
  // Puts back what the level changed, newest first; the outermost level also
  // syncs what it put back and removes its journals. A file that cannot be
  // put back leaves the journal for the next take of the lock.
  void abandon_level() noexcept;
  int depth() const { return static_cast<int>(levels_.size()); }

  // Before a file is opened for writing (DosChangeWay): false when the
  // change cannot be journaled (the level fails, and the open is refused).
  bool will_change(const char* dos_name, std::uint32_t way);
  // A change that went wrong (a failed write, a counter not rewritten)
  // fails the level it happened in.
  void fail(const std::string& why);
  // The current level's failure; "" while it has none.
  const std::string& failure() const;

  // The outermost change changed files: it needs its id committed.
  bool changed() const { return !durable_.empty(); }
  const std::string& id() const { return id_; }
  // Syncs every file the change touched and their folders; throws
  // ChangeNotKept when one cannot be synced.
  void sync_changed();
  // After the record change was committed: removes the journals and ends
  // the outermost level. Their ids can be forgotten by the store later.
  void finish() noexcept;
  // Ends the outermost level leaving its journals on the drives, for the
  // next take of the lock to resolve; `warning` says why, for the host to
  // show (take_warning).
  void leave(std::string warning = {}) noexcept;
  std::string take_warning() { return std::exchange(warning_, std::string()); }
  // Ids whose journals are gone, for the store to forget in its next change.
  const std::vector<std::string>& forgotten() const { return forgotten_; }
  void forgot() { forgotten_.clear(); }

  // Resolves the journals a stopped process left in the roots; throws
  // JournalError when one cannot be resolved.
  void recover(Store& store);

  // An undo step, as the journal keeps it.
  struct Entry {
    std::uint32_t way = 0;  // DosChangeWay
    bool existed = false;
    std::uint64_t length = 0;
    std::string root, below;
    std::string contents;  // what it held, for a change that empties or rewrites it
  };
  // The bytes of an entry in a journal file, and the entries of a file's
  // bytes (a torn last entry, whose change never went ahead, is left out).
  static std::string encode(const Entry& entry);
  static std::vector<Entry> decode(const std::string& bytes, const std::string& root);

 private:
  struct Level {
    std::vector<Entry> undo;
    std::string failure;
  };
  // Undoes the entries newest first; false (with `error`) when one fails.
  static bool undo(const std::vector<Entry>& entries, std::string& error);
  static bool sync_all(const std::vector<Entry>& entries, std::string& error);

  std::vector<std::string> roots_;
  bool enabled_ = true;
  std::vector<Level> levels_;
  std::string id_;
  std::vector<Entry> durable_;              // the first entry of each file in the outermost change
  std::vector<std::string> journal_roots_;  // roots holding this change's journal
  std::vector<std::string> forgotten_;
  std::string warning_;
};

}  // namespace ventarw
