// The host's entry scope: the lock, the resolution of journals left by a
// stop, the store's change and the journal's level, and the commit that
// keeps files and records together: files synced, the change's id
// committed with the records, the journal removed.
#include "emulator/core/host.h"

namespace ventarw {

Host::EntryScope::Level::Level(Host& host)
    : journal(host.journal_ != nullptr && host.journal_->enabled() ? host.journal_ : nullptr) {
  if (journal == nullptr) return;
  // Before anything runs under a new take of the lock.
  if (journal->depth() == 0) journal->recover(host.store_);
  journal->begin_level();
}

Host::EntryScope::EntryScope(Host& host) : host_(host), hold_(host.lock_), change_(host.store_), level_(host) {}

Host::EntryScope::~EntryScope() {
  // The files go back first, then the records, under the lock.
  if (open_ && level_.journal != nullptr) level_.journal->abandon_level();
}

bool Host::file_will_change(const char* dos_name, std::uint32_t way) {
  return journal_ == nullptr || journal_->will_change(dos_name, way);
}

void Host::file_change_failed(const std::string& why) {
  if (journal_ != nullptr && journal_->enabled()) journal_->fail(why);
}

bool Host::EntryScope::committed_after_all(const std::string& id) const noexcept {
  try {
    return host_.store_.change_kept(id);
  } catch (...) {
    return false;  // nothing to tell by: the files are put back, as for a commit refused
  }
}

void Host::EntryScope::commit() {
  ChangeJournal* const journal = level_.journal;
  if (journal == nullptr) {
    open_ = false;
    change_.commit();
    return;
  }
  // Leaving by an exception, the destructor puts the files back.
  if (!journal->failure().empty()) throw ChangeNotKept(journal->failure());
  if (journal->depth() > 1) {
    change_.commit();
    journal->commit_inner();
    open_ = false;
    return;
  }
  const bool files = journal->changed();
  if (files) journal->sync_changed();  // throws ChangeNotKept
  try {
    if (files) host_.store_.keep_change(journal->id(), journal->forgotten());
    change_.commit();
  } catch (const std::exception& e) {
    // A commit whose answer was lost (a connection that broke after the
    // server had it) may have been kept all the same: the change's id says.
    if (!files || !committed_after_all(journal->id()))
      throw ChangeNotKept(std::string("the record change cannot be committed: ") + e.what());
  }
  open_ = false;
  if (!files) {
    journal->finish();
    return;
  }
  journal->forgot();
  try {
    host_.store_.sync_committed();
  } catch (const std::exception& e) {
    // Kept, but perhaps not on the disk: the journal stays, so that after a
    // loss of power the files follow what the store kept. Reporting the
    // change as lost would have it made twice.
    journal->leave(std::string("the change was kept, but ") + e.what() +
                   ": a loss of power may take it back, files and records together");
    return;
  }
  journal->finish();
}

}  // namespace ventarw
