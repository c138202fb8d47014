// The run of one slot for the command line, and what it shows on standard error.
#include "emulator/cli/answered_slot.h"

#include "emulator/cli/cli_error.h"
#include "emulator/core/host.h"
#include "emulator/core/shown_text.h"
#include "emulator/core/slot_runner.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

namespace ventarw::cli {

namespace {

// The trace goes to standard error for "-", so that standard output stays
// free for scripts.
std::ostream* open_trace(const std::string& target, std::unique_ptr<std::ofstream>& file) {
  if (target.empty()) return nullptr;
  if (target == "-") return &std::cerr;
  file = std::make_unique<std::ofstream>(target, std::ios::binary | std::ios::trunc);
  if (!*file) throw CliError("--trace: " + target + " cannot be written");
  return file.get();
}

// Columns: what the reports say of the run, its exit status.
struct RunStatus {
  Verdict verdict;
  int status;
};
constexpr RunStatus kRunStatuses[] = {
    // clang-format off
    {Verdict::Done,           0},
    {Verdict::NoDialog,       kExitNoDialog},
    {Verdict::NothingWritten, kExitNothingWritten},
    {Verdict::Failed,         kExitHostError},
    // clang-format on
};

int status_of(Verdict verdict) {
  for (const RunStatus& row : kRunStatuses)
    if (row.verdict == verdict) return row.status;
  return kExitHostError;
}

// Each report as one line; one the host could not carry out is an error.
// Where the answers went is for serve's log: the sysop who runs a slot named
// them, and the trace shows every file.
void show_reports(const std::vector<Report>& reports) {
  for (const Report& report : reports)
    if (report.kind != ReportKind::AnswersWritten)
      std::cerr << "ventarw: " << (verdict_of(report.kind) == Verdict::Failed ? "error: " : "")
                << escaped(report_text(report)) << '\n';
}

bool has_ok_button(const Dialog& dialog) {
  const DialogItem* ok = dialog.find(kEndOk);
  return ok != nullptr && ok->kind == ItemKind::Button;
}

}  // namespace

void show_message_box(const ShownMessage& message, const CodePage& page) {
  std::cerr << "ventarw: message box \"" << escaped(page.decode(message.caption))
            << "\": " << escaped(page.decode(message.text)) << '\n';
}

int run_answered_slot(Store& store, Clock& clock, ModuleSet& modules, const Module& module, const AnsweredSlot& run) {
  // Every answer in the board's code page before the module starts, so that
  // a character it lacks stops the run before anything is written.
  const CodePage page = board_code_page(store.load_settings());
  std::vector<DialogAnswers> answers = run.answers;
  encode_answers(answers, page, run.answers_path);

  Host host(store, clock);
  host.set_lock(run.lock);
  std::unique_ptr<std::ofstream> trace_file;
  host.set_trace(open_trace(run.trace, trace_file));
  host.set_message_sink(run.messages ? run.messages
                                     : [page](const ShownMessage& message) { show_message_box(message, page); });
  host.number_slots_from(run.slot_number);

  unsigned shown = 0;
  const DialogFiller fill = [&](Slot& slot, Dialog& dialog, unsigned number) -> std::uint16_t {
    shown = number;
    if (run.fill) return run.fill(slot, dialog, number);
    const std::uint16_t close =
        number > answers.size() ? kEndOk : fill_dialog(dialog, answers[number - 1], number, run.answers_path, page);
    // No caller could send this dialog's answers: neither may the run.
    if (close == kEndOk && !has_ok_button(dialog))
      throw CliError("dialog " + std::to_string(number) + " (" + page.decode(excerpt(dialog.caption())) +
                     ") has no OK button, so no caller could close it with OK, and the run does not either: "
                     "nothing is written (`ventarw check` names its script; " +
                     (run.answers_path.empty() ? std::string("an --answers file") : run.answers_path) +
                     " can close it with \"Cancel\")");
    return close;
  };
  SlotRunner runner(host, modules);
  std::vector<Report> reports;
  ChangeJournal journal(run.drive_roots);
  host.set_journal(&journal);
  // The whole run is one change: what its pages wrote is kept together or
  // not at all. A failure to begin it is the host's, before any module. A
  // run a caller fills (the door) holds the lock only for each call, as a
  // served slot does: never while the caller thinks, so that other nodes go
  // on; each of its pages is then a change of its own.
  std::optional<Host::EntryScope> whole;
  if (!run.fill) whole.emplace(host);
  int status = 0;
  bool refused = false;
  try {
    for (ModuleRun& step : runner.run(run.user, run.argline, module, fill)) {
      refused = refused || step.answered_before;
      for (Report& report : step.reports) reports.push_back(std::move(report));
    }
    // A run that did not do its work keeps nothing of what it did, so that
    // running it again once mended does it once.
    status = status_of(verdict_of(reports));
    if (status == 0 && !refused && whole) whole->commit();
  } catch (const std::exception& e) {
    const bool undone = journal.changed() || dynamic_cast<const ChangeNotKept*>(&e) != nullptr;
    whole.reset();
    if (!undone) throw;
    show_reports(reports);
    std::cerr << "ventarw: error: " << escaped(e.what()) << "; the run was not completed and nothing of it was kept\n";
    return kExitNotKept;
  }
  // Not committed: a run whose status is not 0 keeps nothing (README), and
  // its reports say why.
  whole.reset();
  if (refused) {
    std::cerr << "ventarw: user " << run.user << " has answered " << escaped(page.decode(dialog_script_of(run.argline)))
              << " already, and ONCEPERCALLER lets each caller answer it once: nothing was written\n";
    return kExitAnsweredBefore;
  }
  show_reports(reports);
  if (answers.size() > shown)
    std::cerr << "ventarw: warning: " << escaped(run.answers_path) << " holds answers for " << answers.size()
              << " dialogs, " << shown << " shown\n";
  if (const std::string warning = journal.take_warning(); !warning.empty())
    std::cerr << "ventarw: warning: " << escaped(warning) << '\n';
  return status;
}

}  // namespace ventarw::cli
