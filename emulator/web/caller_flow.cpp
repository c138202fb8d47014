// The order of entry-point calls in a served slot. It is the command line's
// run cut where the dialog waits for the caller, so that a served slot and
// a batch run call the module the same way. Each request's calls run in one
// take of the host lock and one change of the store: the steps' own
// changes nest in it, so a step that fails takes back only its own writes.
#include "emulator/web/caller_flow.h"

#include <variant>

namespace ventarw::web {

void apply_answers(Dialog& dialog, const Answers& answers, const CodePage& page) {
  for (const auto& [item, value] : answers) apply_answer(dialog, item, value, page);
}

namespace {

std::vector<ShownMessage> take_messages(Slot& slot) {
  std::vector<ShownMessage> messages = std::move(slot.messages);
  slot.messages.clear();
  return messages;
}

// Each report goes out once: the run keeps only those not yet handed on.
void take_reports(ModuleRun& run, Outcome& outcome) {
  for (Report& report : run.reports) outcome.reports.push_back(std::move(report));
  run.reports.clear();
}

}  // namespace

Outcome CallerFlow::arrive(Line& line, std::uint32_t user_id, SlotLine from) {
  line = Line{};
  line.slot = &runner_.open(user_id, argline_, from);
  std::optional<Host::EntryScope> change;
  try {
    change.emplace(host_);
  } catch (const std::exception& e) {
    // As the start would have failed: before any entry point.
    return finish(line, e.what(), Outcome{});
  }
  return committed(line, change, advance(line, &first_, Outcome{}));
}

Outcome CallerFlow::close_dialog(Line& line, const Answers& answers, std::uint16_t end_code) {
  if (line.slot == nullptr || !line.run.dialog_shown) return finish(line, "", Outcome{});
  Outcome outcome;
  std::optional<Host::EntryScope> change;
  const Module* next = nullptr;
  try {
    apply_answers(line.slot->dialog, answers, page_);
    change.emplace(host_);
    next = runner_.close_dialog(*line.slot, line.run, end_code);
    outcome.answered_before = line.run.answered_before;
    take_reports(line.run, outcome);
  } catch (const ChangeNotKept& e) {
    // What the OK wrote is undone: the caller gets the dialog back as they
    // left it, to press OK again.
    take_reports(line.run, outcome);
    return committed(line, change, again(line, answers, e.what(), std::move(outcome)));
  } catch (const std::exception& e) {
    take_reports(line.run, outcome);
    return committed(line, change, finish(line, e.what(), std::move(outcome)));
  }
  return committed(line, change, advance(line, next, std::move(outcome)));
}

Outcome CallerFlow::again(Line& line, const Answers& answers, const std::string& why, Outcome outcome) {
  Slot& slot = *line.slot;
  const Module* module = slot.module;
  try {
    // The module keeps nothing between calls: it is started again from its
    // argument line, and the chain the undone call asked for is dropped.
    slot.chain.clear();
    runner_.destroy(slot);
    if (module == nullptr ||
        !runner_.advance(slot, module, line.run, [&](ModuleRun& run) { take_reports(run, outcome); }))
      return finish(line, why, std::move(outcome));
    take_reports(line.run, outcome);
    apply_answers(slot.dialog, answers, page_);
  } catch (const std::exception& e) {
    take_reports(line.run, outcome);
    return finish(line, why, std::move(outcome));
  }
  // The reason names the board's files: it is for the log, not the caller.
  Report undone;
  undone.kind = ReportKind::OkUndone;
  undone.name = slot.argline;
  undone.detail = why;
  outcome.reports.push_back(std::move(undone));
  ShownMessage notice;
  notice.caption = kNothingWrittenCaption;
  notice.text =
      "Nothing was written: your answers could not be kept. They are as you left them; press OK to try again.";
  std::vector<ShownMessage> shown = take_messages(slot);
  outcome.messages.push_back(std::move(notice));
  for (ShownMessage& message : shown) outcome.messages.push_back(std::move(message));
  outcome.dialog = slot.dialog;
  outcome.title = line.run.title;
  return outcome;
}

Outcome CallerFlow::committed(Line& line, std::optional<Host::EntryScope>& change, Outcome outcome) {
  if (!change) return outcome;
  try {
    change->commit();
    change.reset();
    return outcome;
  } catch (const std::exception& e) {
    change.reset();
    return lost(line, std::move(outcome), e.what());
  }
}

// The record changes of the calls are lost: the slot ends with the failure,
// as it does when a step's own change cannot be kept.
Outcome CallerFlow::lost(Line& line, Outcome outcome, std::string why) {
  if (!outcome.finished) return finish(line, std::move(why), std::move(outcome));
  if (outcome.error.empty()) outcome.error = std::move(why);
  return outcome;
}

bool CallerFlow::open() noexcept {
  try {
    batch_.emplace(host_);
    return true;
  } catch (...) {
    return false;
  }
}

void CallerFlow::commit() {
  try {
    batch_->commit();
  } catch (...) {
    batch_.reset();
    throw;
  }
  batch_.reset();
}

Outcome CallerFlow::advance(Line& line, const Module* next, Outcome outcome) {
  try {
    const auto finished = [&](ModuleRun& run) {
      outcome.answered_before = outcome.answered_before || run.answered_before;
      take_reports(run, outcome);
    };
    if (runner_.advance(*line.slot, next, line.run, finished)) {
      take_reports(line.run, outcome);
      outcome.dialog = line.slot->dialog;
      outcome.title = line.run.title;
      outcome.messages = take_messages(*line.slot);
      return outcome;
    }
  } catch (const std::exception& e) {
    take_reports(line.run, outcome);
    return finish(line, e.what(), std::move(outcome));
  }
  return finish(line, "", std::move(outcome));
}

Outcome CallerFlow::finish(Line& line, std::string error, Outcome outcome) {
  outcome.dialog.reset();
  outcome.finished = true;
  outcome.error = std::move(error);
  if (line.slot != nullptr) {
    outcome.messages = take_messages(*line.slot);
    Slot* slot = line.slot;
    line = Line{};
    try {
      runner_.close(*slot);
    } catch (const std::exception& e) {
      if (outcome.error.empty()) outcome.error = e.what();
    }
  }
  return outcome;
}

void CallerFlow::leave(Line& line) {
  if (line.slot == nullptr) return;
  std::optional<Host::EntryScope> change;
  try {
    change.emplace(host_);
    if (line.run.dialog_shown && line.slot->module != nullptr) runner_.end_dialog(*line.slot, line.run, kEndCancel);
  } catch (const std::exception&) {
    // The slot is closed all the same.
  }
  Slot* slot = line.slot;
  line = Line{};
  try {
    runner_.close(*slot);
  } catch (const std::exception&) {
    // The caller is gone; the slot went with the failure.
  }
  try {
    if (change) change->commit();
  } catch (const std::exception&) {
    // Nobody is left to tell; the slot is closed all the same.
  }
}

}  // namespace ventarw::web
