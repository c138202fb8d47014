// One slot from start to end as both hosts' run commands run it: the module
// and its chain, each dialog filled from the answers file (dialogs beyond it
// close with OK as built), message boxes and a warning for answers left over
// on standard error.
#pragma once

#include "emulator/cli/answers_json.h"
#include "emulator/core/clock.h"
#include "emulator/core/code_page.h"
#include "emulator/core/host_lock.h"
#include "emulator/core/module_set.h"
#include "emulator/core/slot.h"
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
};

// A message box as the command line shows it: one line on standard error,
// its texts decoded from the board's code page, control characters escaped.
void show_message_box(const ShownMessage& message, const CodePage& page);

void run_answered_slot(Store& store, Clock& clock, ModuleSet& modules, const Module& module, const AnsweredSlot& run);

}  // namespace ventarw::cli
