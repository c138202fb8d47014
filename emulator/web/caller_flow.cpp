// The order of entry-point calls in a served slot. It is the command line's
// run cut where the dialog waits for the caller, so that a served slot and
// a batch run call the module the same way.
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

Outcome CallerFlow::arrive(Line& line, std::uint32_t user_id) {
  line = Line{};
  line.slot = &runner_.open(user_id, argline_);
  return advance(line, &first_, Outcome{});
}

Outcome CallerFlow::close_dialog(Line& line, const Answers& answers, std::uint16_t end_code) {
  if (line.slot == nullptr || !line.run.dialog_shown) return finish(line, "", Outcome{});
  Outcome outcome;
  try {
    apply_answers(line.slot->dialog, answers, page_);
    runner_.end_dialog(*line.slot, line.run, end_code);
    runner_.destroy(*line.slot);
    const Module* next = runner_.next_module(*line.slot, line.run);
    take_reports(line.run, outcome);
    return advance(line, next, std::move(outcome));
  } catch (const std::exception& e) {
    take_reports(line.run, outcome);
    return finish(line, e.what(), std::move(outcome));
  }
}

Outcome CallerFlow::advance(Line& line, const Module* next, Outcome outcome) {
  try {
    while (next != nullptr) {
      line.run = runner_.start(*line.slot, *next);
      take_reports(line.run, outcome);
      if (line.run.dialog_shown) {
        outcome.dialog = line.slot->dialog;
        outcome.title = line.run.title;
        outcome.messages = take_messages(*line.slot);
        return outcome;
      }
      runner_.destroy(*line.slot);
      next = runner_.next_module(*line.slot, line.run);
      take_reports(line.run, outcome);
    }
  } catch (const std::exception& e) {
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
  try {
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
}

}  // namespace ventarw::web
