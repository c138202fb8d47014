// The change journal: undo steps in memory per level, a synced entry on the
// drive for the first change of each file in the outermost change (and for
// the first that empties or rewrites one first appended to: all that undoing
// the whole change after a stop needs), one round of syncs at the
// commit, and the resolution of journals a stopped process left.
#include "emulator/core/change_journal.h"

#include "emulator/core/change_journal_files.h"
#include "emulator/core/store.h"
#include "platform/dos_watch.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <random>
#include <set>
#include <utility>

namespace ventarw {

namespace {

// Unique among processes and over time: random bits, the clock and a count.
std::string new_id() {
  static std::atomic<std::uint64_t> count{0};
  static const std::uint64_t seed = [] {
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device();
  }();
  const auto now = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  const std::uint64_t parts[] = {seed, now ^ (++count << 48)};
  std::string id;
  constexpr char kHex[] = "0123456789abcdef";
  for (const std::uint64_t part : parts)
    for (int shift = 60; shift >= 0; shift -= 4) id += kHex[(part >> shift) & 15];
  return id;
}

std::string folder_of(const std::string& below) {
  const std::size_t slash = below.rfind('/');
  return slash == std::string::npos ? std::string() : below.substr(0, slash);
}

bool same_file(const ChangeJournal::Entry& a, const std::string& root, const std::string& below) {
  return a.root == root && a.below == below;
}

bool read_number(const std::string& bytes, std::size_t& at, std::uint64_t& value) {
  while (at < bytes.size() && bytes[at] == ' ') ++at;
  const auto [end, error] = std::from_chars(bytes.data() + at, bytes.data() + bytes.size(), value);
  if (error != std::errc() || end == bytes.data() + at) return false;
  at = static_cast<std::size_t>(end - bytes.data());
  return true;
}

}  // namespace

ChangeJournal::ChangeJournal(std::vector<std::string> roots) : roots_(std::move(roots)) {}

// One entry: "E way existed length path-bytes contents-bytes", a line feed,
// the path below the root, the contents, a line feed.
std::string ChangeJournal::encode(const Entry& entry) {
  std::string bytes = "E " + std::to_string(entry.way) + " " + (entry.existed ? "1" : "0") + " " +
                      std::to_string(entry.length) + " " + std::to_string(entry.below.size()) + " " +
                      std::to_string(entry.contents.size()) + "\n";
  bytes += entry.below;
  bytes += entry.contents;
  bytes += '\n';
  return bytes;
}

std::vector<ChangeJournal::Entry> ChangeJournal::decode(const std::string& bytes, const std::string& root) {
  std::vector<Entry> entries;
  std::size_t at = 0;
  while (at + 2 <= bytes.size() && bytes[at] == 'E' && bytes[at + 1] == ' ') {
    at += 2;
    std::uint64_t way = 0, existed = 0, length = 0, path_size = 0, contents_size = 0;
    if (!read_number(bytes, at, way) || !read_number(bytes, at, existed) || !read_number(bytes, at, length) ||
        !read_number(bytes, at, path_size) || !read_number(bytes, at, contents_size))
      break;
    if (at >= bytes.size() || bytes[at] != '\n') break;
    ++at;
    const std::size_t left = bytes.size() - at;
    if (path_size >= left || contents_size >= left - path_size) break;
    const auto path_bytes = static_cast<std::size_t>(path_size);
    const auto contents_bytes = static_cast<std::size_t>(contents_size);
    if (bytes[at + path_bytes + contents_bytes] != '\n') break;
    Entry entry;
    entry.way = static_cast<std::uint32_t>(way);
    entry.existed = existed != 0;
    entry.length = length;
    entry.root = root;
    entry.below = bytes.substr(at, path_bytes);
    entry.contents = bytes.substr(at + path_bytes, contents_bytes);
    at += path_bytes + contents_bytes + 1;
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool ChangeJournal::undo(const std::vector<Entry>& entries, std::string& error) {
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const Entry& e = *it;
    bool done;
    if (!e.existed)
      done = journal_files::remove(e.root, e.below, error);
    else if (e.way == kDosChangeAppend)
      done = journal_files::cut_to(e.root, e.below, e.length, error);
    else
      done = journal_files::rewrite(e.root, e.below, e.contents, error);
    if (!done) return false;
  }
  return true;
}

bool ChangeJournal::sync_all(const std::vector<Entry>& entries, std::string& error) {
  // A folder's entries change only where a file was made, renamed over or
  // removed; a file appended to or emptied in place needs its own sync alone.
  std::set<std::pair<std::string, std::string>> files, folders;
  for (const Entry& e : entries) {
    if (files.emplace(e.root, e.below).second && !journal_files::sync_file(e.root, e.below, error)) return false;
    if (!e.existed || e.way == kDosChangeRewrite) folders.emplace(e.root, folder_of(e.below));
  }
  for (const auto& [root, folder] : folders)
    if (!journal_files::sync_folder(root, folder, error)) return false;
  return true;
}

void ChangeJournal::begin_level() { levels_.emplace_back(); }

void ChangeJournal::commit_inner() {
  if (levels_.size() < 2) return;
  Level done = std::move(levels_.back());
  levels_.pop_back();
  std::vector<Entry>& parent = levels_.back().undo;
  for (Entry& entry : done.undo) parent.push_back(std::move(entry));
}

void ChangeJournal::abandon_level() noexcept {
  if (levels_.empty()) return;
  Level level = std::move(levels_.back());
  levels_.pop_back();
  std::string error;
  try {
    if (!levels_.empty()) {
      // What cannot be put back now is put back with the whole change.
      if (!undo(level.undo, error)) fail("cannot put back a file: " + error);
      return;
    }
    // The first state of each file is what the whole change goes back to,
    // whatever the inner levels did; until it is synced the journal stays.
    if (undo(durable_, error) && sync_all(durable_, error)) {
      for (const std::string& root : journal_roots_) journal_files::remove(root, kJournalPrefix + id_, error);
    }
  } catch (...) {
    // Memory ran out: the journal stays and the next take of the lock undoes it.
  }
  id_.clear();
  durable_.clear();
  journal_roots_.clear();
}

bool ChangeJournal::will_change(const char* dos_name, std::uint32_t way) {
  if (!enabled_ || levels_.empty()) return true;
  std::string root, below;
  if (!journal_files::locate(dos_name, root, below)) return true;  // the open fails, or there is no file
  const bool whole = way != kDosChangeAppend;
  // The first change of a file is all an undo of the whole change needs,
  // unless it only appended and a later one empties or rewrites the file:
  // that one's contents are needed too (at most two entries per file).
  const bool first =
      std::none_of(durable_.begin(), durable_.end(), [&](const Entry& e) { return same_file(e, root, below); });
  const bool needs_entry = first || (whole && std::none_of(durable_.begin(), durable_.end(), [&](const Entry& e) {
                                       return same_file(e, root, below) && (!e.existed || e.way != kDosChangeAppend);
                                     }));
  journal_files::Before before;
  std::string error;
  if (!journal_files::read_before(root, below, whole, before, error)) {
    fail("cannot keep what " + std::string(dos_name) + " holds: " + error);
    return false;
  }
  if (before.exists && !before.plain) return true;  // a folder or a device: nothing of it to put back
  Entry entry;
  entry.way = way;
  entry.existed = before.exists;
  entry.length = before.length;
  entry.root = root;
  entry.below = below;
  if (whole) entry.contents = std::move(before.contents);
  if (needs_entry) {
    if (id_.empty()) id_ = new_id();
    if (std::find(journal_roots_.begin(), journal_roots_.end(), root) == journal_roots_.end())
      journal_roots_.push_back(root);
    if (!journal_files::append_synced(root, kJournalPrefix + id_, encode(entry), error)) {
      fail("cannot write the journal of " + std::string(dos_name) + ": " + error);
      return false;
    }
    durable_.push_back(entry);
  }
  levels_.back().undo.push_back(std::move(entry));
  return true;
}

void ChangeJournal::fail(const std::string& why) {
  if (levels_.empty()) return;
  if (levels_.back().failure.empty()) levels_.back().failure = why;
}

const std::string& ChangeJournal::failure() const {
  static const std::string none;
  return levels_.empty() ? none : levels_.back().failure;
}

void ChangeJournal::sync_changed() {
  std::string error;
  if (!sync_all(durable_, error)) throw ChangeNotKept("cannot sync a changed file: " + error);
}

void ChangeJournal::finish() noexcept {
  try {
    bool removed = true;
    std::string error;
    for (const std::string& root : journal_roots_)
      removed = journal_files::remove(root, kJournalPrefix + id_, error) && removed;
    // A journal that stays is resolved as kept at the next take of the lock.
    if (removed && !id_.empty()) forgotten_.push_back(id_);
  } catch (...) {
  }
  levels_.clear();
  id_.clear();
  durable_.clear();
  journal_roots_.clear();
}

void ChangeJournal::leave(std::string warning) noexcept {
  warning_ = std::move(warning);
  levels_.clear();
  id_.clear();
  durable_.clear();
  journal_roots_.clear();
}

void ChangeJournal::recover(Store& store) {
  for (const std::string& root : roots_) {
    for (const std::string& name : journal_files::names_starting(root, kJournalPrefix)) {
      const std::string id = name.substr(sizeof kJournalPrefix - 1);
      std::string error;
      if (!store.change_kept(id)) {
        std::string bytes;
        const std::vector<Entry> entries =
            journal_files::read_whole(root, name, bytes, error) ? decode(bytes, root) : std::vector<Entry>{};
        if (!error.empty() || !undo(entries, error) || !sync_all(entries, error))
          throw JournalError("cannot undo the change left in " + root + "/" + name + ": " + error);
        // A replacement stopped half way left its sibling: no file of anyone's.
        for (const Entry& e : entries)
          if (e.way == kDosChangeRewrite) journal_files::remove_siblings(e.root, e.below);
      }
      if (!journal_files::remove(root, name, error))
        throw JournalError("cannot remove the journal " + root + "/" + name + ": " + error);
      forgotten_.push_back(id);
    }
  }
}

}  // namespace ventarw
