// One slot from start to end as both hosts' run commands run it: the module
// and its chain, each dialog filled from the answers file (dialogs beyond it
// close with OK as built); message boxes, what the host saw go wrong in the
// slot and a warning for answers left over on standard error; and the run's
// exit status.
#pragma once

#include "emulator/cli/answers_json.h"
#include "emulator/core/clock.h"
#include "emulator/core/code_page.h"
#include "emulator/core/host.h"
#include "emulator/core/host_lock.h"
#include "emulator/core/module_set.h"
#include "emulator/core/slot.h"
#include "emulator/core/slot_runner.h"
#include "emulator/core/store.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ventarw::cli {

struct AnsweredSlot {
  std::uint32_t user = 0;
  std::string argline;
  std::string trace;         // the call trace: a file, "-" for standard error, "" for none
  std::string answers_path;  // named in errors and the warning
  std::vector<DialogAnswers> answers;
  HostLock* lock = nullptr;  // shared with the other hosts over the same drives or database
  // A caller who fills each dialog in place of the answers (the door's, on
  // their terminal), and who sees the message boxes in place of standard
  // error; the slot's number (VNSLOT) where it is a node's (0: the first).
  DialogFiller fill;
  MessageSink messages;
  std::uint16_t slot_number = 0;
  // The folders of the drives, where the change journal looks for journals
  // a stopped process left.
  std::vector<std::string> drive_roots;
};

// Exit statuses of a run that went to its end, beside 0 (the questionnaire
// did its work), 1 (an error of the host) and 2 (the command line).
inline constexpr int kExitNoDialog = 3;        // no dialog was built, or none was shown
inline constexpr int kExitNothingWritten = 4;  // OK was given, and no answer was written
inline constexpr int kExitNotKept = 5;         // not completed: nothing of the run was kept
inline constexpr int kExitAnsweredBefore = 6;  // once per caller, and the caller answered it already

// A message box as the command line shows it: one line on standard error,
// its texts decoded from the board's code page, control characters escaped.
void show_message_box(const ShownMessage& message, const CodePage& page);

// Runs the slot as one change of files and records (change_journal.h);
// gives its exit status, that of the first report in slot order that says
// the questionnaire did not do its work (slot_report.h), or kExitNotKept
// when the change could not be kept whole and was undone.
int run_answered_slot(Store& store, Clock& clock, ModuleSet& modules, const Module& module, const AnsweredSlot& run);

}  // namespace ventarw::cli
