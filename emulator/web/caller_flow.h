// A caller's slot on the host thread: opened when the caller arrives, run up
// to the dialog the module shows, closed with the caller's answers and end
// code, then on through the modules chained with VNSLOTPLUGIN. Everything
// here runs on the host thread; the web side sees only copies of dialogs.
#pragma once

#include "emulator/core/dialog_answers.h"
#include "emulator/core/host.h"
#include "emulator/core/module_set.h"
#include "emulator/core/slot_runner.h"
#include "emulator/web/host_thread.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ventarw::web {

// A text typed into an edit box that the code page cannot hold. It gives no
// answer: the page shows it again at its box with the message, and nothing
// of it reaches the module.
struct RefusedText {
  std::size_t index = 0;  // the edit box's place in the dialog's items
  std::string typed;      // as posted, UTF-8
  std::string message;    // "€" (U+20AC) is not in code page 437
  // A text no box holds (box_text.h), where the others are only beyond
  // this code page: a post that carries one is refused (400).
  bool never_held = false;
};
using RefusedTexts = std::vector<RefusedText>;

// Applies answers (texts in the code page) to a dialog, each text cut to its
// box's limit in the code page's characters; AnswerError when one does not fit.
void apply_answers(Dialog& dialog, const Answers& answers, const CodePage& page);

// The caption of the message box a caller sees when their OK was undone.
inline constexpr const char kNothingWrittenCaption[] = "Nothing was written";

// One caller's slot as the host thread keeps it between requests.
struct Line {
  Slot* slot = nullptr;  // null before the caller arrives and after the slot closed
  ModuleRun run;         // the module running in it
};

// What the caller is to see next.
struct Outcome {
  std::optional<Dialog> dialog;        // a copy of the dialog waiting for the caller
  std::string title;                   // the title the module gave (PLUGTYPE)
  std::vector<ShownMessage> messages;  // message boxes shown meanwhile
  bool finished = false;               // the slot has closed
  std::string error;                   // why the host stopped the slot, if it did
  std::vector<Report> reports;         // what the host saw go wrong meanwhile (slot_report.h)
  bool answered_before = false;        // the questionnaire is once per caller, and this one answered it
};

// It is also the batch of the host thread's requests: several requests
// waiting together run in one take of the host lock and one change of the
// store, each request's own change nested in it, so that one that fails
// takes back only its own writes.
class CallerFlow final : public HostThread::Batch {
 public:
  CallerFlow(Host& host, ModuleSet& modules, const Module& first, std::string argline, CodePage page)
      : host_(host), runner_(host, modules), first_(first), argline_(std::move(argline)), page_(page) {}

  // Opens a slot for the caller and runs it up to its first dialog.
  // `from` is the caller's line, kept with their answer sets.
  Outcome arrive(Line& line, std::uint32_t user_id, SlotLine from = SlotLine::Web);
  // Closes the dialog waiting in the slot: answers applied, PLUGDIALOG with
  // the end code, PLUGDESTROY, then on to the next dialog or the end.
  Outcome close_dialog(Line& line, const Answers& answers, std::uint16_t end_code);
  // The caller leaves: a dialog still waiting is closed with Cancel, then the
  // slot is closed (the others are told). Nothing happens for a closed slot.
  void leave(Line& line);
  // A request's outcome when the batch it ran in could not be kept: its
  // record changes are lost, and the slot ends with why, as when its own
  // change cannot be kept.
  Outcome lost(Line& line, Outcome outcome, std::string why);

  bool open() noexcept override;
  void commit() override;

 private:
  // Runs modules until one shows a dialog or none is left.
  Outcome advance(Line& line, const Module* next, Outcome outcome);
  Outcome finish(Line& line, std::string error, Outcome outcome);
  // An OK whose change was undone: the dialog built again with the caller's
  // answers, and a message box that says nothing was written.
  Outcome again(Line& line, const Answers& answers, const std::string& why, Outcome outcome);
  // Commits the request's change; a failure to commit ends the slot with it.
  Outcome committed(Line& line, std::optional<Host::EntryScope>& change, Outcome outcome);

  [[maybe_unused]] Host& host_;
  SlotRunner runner_;
  const Module& first_;
  std::string argline_;
  CodePage page_;
  std::optional<Host::EntryScope> batch_;  // while a batch of requests runs
};

}  // namespace ventarw::web
