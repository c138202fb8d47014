// The slot runner: the order of entry-point calls in a slot, chaining, and
// the broadcasts that keep every object's list of callers current.
#include "emulator/core/slot_runner.h"

#include "emulator/core/broadcast.h"
#include "emulator/core/dialog_answers.h"
#include "emulator/core/once_per_caller.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace ventarw {

void SlotRunner::require_host_thread() const {
  if (!host_.on_host_thread()) throw RunError("entry points run only on the host's thread");
}

Slot& SlotRunner::open(std::uint32_t user_id, std::string argline, SlotLine line) {
  require_host_thread();
  Slot& slot = host_.open_slot(user_id, std::move(argline));
  slot.line = line;
  return slot;
}

void SlotRunner::broadcast(Slot& to, std::vector<std::uint8_t>& message) {
  if (to.module == nullptr) return;
  Host::CurrentSlot current(host_, to);
  to.module->entries.PLUGBROADCAST(to.handle(), message.data(), static_cast<std::uint16_t>(message.size()));
}

// An enter or leave goes to every other slot: built once, each slot gets it
// in a buffer of its own on the stack, so that no module sees what another
// may have written into its copy.
void SlotRunner::broadcast_all(const Slot* except, const std::vector<std::uint8_t>& message) {
  using Buffer = std::array<std::uint8_t, 1 + kBroadRecordSize>;
  if (message.size() > Buffer{}.size()) throw RunError("a broadcast to every slot is an enter or a leave");
  // Each module gets a copy of its own to read (and perhaps change): whole,
  // since a copy of a known size costs a few moves and one of any size a call.
  Buffer source{};
  std::copy(message.begin(), message.end(), source.begin());
  const auto size = static_cast<std::uint16_t>(message.size());
  host_.each_running(except, [&](Slot& other, const Module& module) {
    Buffer copy = source;
    Host::CurrentSlot current(host_, other);
    module.entries.PLUGBROADCAST(other.handle(), copy.data(), size);
  });
}

std::vector<std::uint8_t> SlotRunner::roll_call() const {
  std::vector<BroadRecord> records;
  for (const Slot& slot : host_.slots()) {
    if (records.size() == kMaxRollCall) break;
    if (slot.present) records.push_back(host_.broad_record(slot));
  }
  return all_here_message(records);
}

ModuleRun SlotRunner::start(Slot& slot, const Module& module) {
  require_host_thread();
  Host::EntryScope scope(host_);
  ModuleRun run;
  run.module = module.path;
  // Looked at under the lock and in the change, as the set it looks for was kept.
  if (slot.chained == 0 && !slot.present && answered_before(host_.store(), slot.user_id, slot.argline)) {
    run.answered_before = true;
    scope.commit();
    return run;
  }
  // Requests still queued by earlier modules wait their turn; only this
  // module's own requests end its run early.
  const std::size_t queued = slot.chain.size();
  slot.dialog = Dialog{};
  host_.set_module(slot, &module);
  slot.watch.start_module(slot.chained > 0);
  {
    Host::CurrentSlot current(host_, slot);
    char title[VN_TITLE_SIZE] = {};
    run.type = module.entries.PLUGTYPE(slot.handle(), title);
    run.title.assign(title, strnlen(title, sizeof title));
  }
  host_.notice_outside_changes();
  if (!slot.present) {
    host_.make_present(slot);
    broadcast_all(&slot, enter_message(host_.broad_record(slot)));
  }
  std::vector<std::uint8_t> all_here = roll_call();
  broadcast(slot, all_here);
  if (slot.chain.size() == queued) {
    Host::CurrentSlot current(host_, slot);
    SlotWatch::Watching watching(slot.watch, SlotWatch::Phase::Process, slot.argline);
    run.process = module.entries.PLUGPROCESS(slot.handle());
    run.processed = true;
    run.dialog_shown = slot.dialog.show_requested() && slot.chain.size() == queued;
  }
  run.reports = slot.watch.take_reports();
  // A module that hands the slot on to another has done what it was for.
  if (run.processed && !run.dialog_shown && slot.chain.size() == queued) {
    Report none;
    none.kind = slot.dialog.exists() ? ReportKind::DialogNeverShown : ReportKind::NoDialogBuilt;
    none.name = slot.argline;
    none.detail = std::to_string(run.process);
    run.reports.push_back(std::move(none));
  }
  scope.commit();
  return run;
}

void SlotRunner::end_dialog(Slot& slot, ModuleRun& run, std::uint16_t end_code) {
  require_host_thread();
  if (slot.module == nullptr) return;
  Host::EntryScope scope(host_);
  const std::size_t queued = slot.chain.size();
  // A first page given OK is looked at again under the lock, in the change
  // that would keep its set: another slot of the caller's may have kept one
  // since this one started.
  if (end_code == kEndOk && slot.chained == 0 && slot.pages == 0 &&
      answered_before(host_.store(), slot.user_id, slot.argline)) {
    run.answered_before = true;
    end_code = kEndCancel;
  }
  // The controls as the module reads them, before it may change them.
  std::optional<Dialog> answered;
  if (end_code == kEndOk) answered = slot.dialog;
  {
    Host::CurrentSlot current(host_, slot);
    SlotWatch::Watching watching(slot.watch, SlotWatch::Phase::Dialog, slot.argline);
    run.end_code = end_code;
    run.dialog = slot.module->entries.PLUGDIALOG(slot.handle(), end_code);
  }
  for (Report& report : slot.watch.take_reports()) run.reports.push_back(std::move(report));
  // Cancel asks for nothing to be written; a module that chains on hands
  // the answers to come to the next one.
  if (end_code == kEndOk && !slot.watch.wrote() && slot.chain.size() == queued) {
    Report nothing;
    nothing.kind = ReportKind::NothingWritten;
    nothing.name = slot.argline;
    run.reports.push_back(std::move(nothing));
  }
  // Kept in the call's own change: a change taken back keeps no set.
  if (answered) host_.store().save_answer_set(answer_set_of(host_, slot, *answered));
  scope.commit();
}

void SlotRunner::destroy(Slot& slot) {
  require_host_thread();
  if (slot.module == nullptr) return;
  Host::EntryScope scope(host_);
  {
    Host::CurrentSlot current(host_, slot);
    slot.module->entries.PLUGDESTROY(slot.handle());
  }
  host_.set_module(slot, nullptr);
  slot.object = nullptr;
  slot.dialog = Dialog{};
  scope.commit();
}

const Module* SlotRunner::next_module(Slot& slot, ModuleRun& last) {
  if (slot.chain.empty()) return nullptr;
  const ChainRequest request = slot.chain.front();
  slot.chain.pop_front();
  if (++slot.chained > kChainLimit)
    throw RunError("slot " + std::to_string(slot.number) + ": more than " + std::to_string(kChainLimit) +
                   " modules chained, the last " + request.module + "; does a module chain to itself?");
  try {
    const Module& module = modules_.resolve(request.module);
    slot.argline = request.params;
    return &module;
  } catch (const ModuleError& e) {
    // The chain ends here: what was queued after it was queued to follow it.
    slot.chain.clear();
    Report missing;
    missing.kind = ReportKind::ChainedModuleMissing;
    missing.name = request.module;
    missing.detail = e.what();
    last.reports.push_back(std::move(missing));
    return nullptr;
  }
}

void SlotRunner::close(Slot& slot) {
  require_host_thread();
  // A slot whose start failed before its module was called needs no entry
  // point and so no lock: it closes even while the store refuses changes.
  const bool calls = slot.module != nullptr || (slot.present && host_.slots().size() > 1);
  std::optional<Host::EntryScope> scope;
  try {
    if (calls) scope.emplace(host_);
  } catch (...) {
    // No entry point runs without the lock; the slot goes all the same.
    host_.close_slot(slot);
    throw;
  }
  destroy(slot);
  const bool was_present = slot.present;
  const std::int32_t multi_id = slot.multi_id;
  host_.close_slot(slot);
  if (was_present) broadcast_all(nullptr, leave_message(multi_id));
  if (scope) scope->commit();
}

bool SlotRunner::advance(Slot& slot, const Module* next, ModuleRun& run,
                         const std::function<void(ModuleRun&)>& finished) {
  while (next != nullptr) {
    run = start(slot, *next);
    if (run.dialog_shown) return true;
    destroy(slot);
    next = next_module(slot, run);
    finished(run);
  }
  return false;
}

const Module* SlotRunner::close_dialog(Slot& slot, ModuleRun& run, std::uint16_t end_code) {
  end_dialog(slot, run, end_code);
  destroy(slot);
  return next_module(slot, run);
}

std::vector<ModuleRun> SlotRunner::run(std::uint32_t user_id, std::string argline, const Module& module,
                                       const DialogFiller& fill) {
  Slot& slot = open(user_id, std::move(argline));
  std::vector<ModuleRun> runs;
  unsigned dialogs = 0;
  try {
    const auto keep = [&runs](ModuleRun& run) { runs.push_back(std::move(run)); };
    ModuleRun waiting;
    for (const Module* next = &module; advance(slot, next, waiting, keep);) {
      next = close_dialog(slot, waiting, fill ? fill(slot, slot.dialog, ++dialogs) : kEndOk);
      keep(waiting);
    }
  } catch (...) {
    // The first failure is the one to report, whatever closing the slot meets.
    try {
      close(slot);
    } catch (...) {
    }
    throw;
  }
  close(slot);
  return runs;
}

}  // namespace ventarw
