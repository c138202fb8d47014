// Drives modules in slots: PLUGTYPE, PLUGPROCESS, the dialog when the module
// asked for it, PLUGDIALOG, PLUGDESTROY, then the modules chained with
// VNSLOTPLUGIN in turn in the same slot; and the broadcasts of callers
// arriving and leaving. Every entry point is called on the host's thread,
// with the slot as the host's current slot, and what the module is seen to
// do there comes back as the run's reports.
#pragma once

#include "emulator/core/host.h"
#include "emulator/core/module_set.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ventarw {

// A run the host cannot carry out (an endless chain, the wrong thread).
class RunError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Records that fit one roll call: a broadcast's length is 16 bits.
inline constexpr std::size_t kMaxRollCall = (65535 - 3) / kBroadRecordSize;

// Modules one slot may chain before the host calls it an endless chain.
inline constexpr unsigned kChainLimit = 1000;

// Fills the dialog shown in a slot and gives its end code (1 OK, 2 Cancel,
// or another number). `number` counts the dialogs of the run from 1.
using DialogFiller = std::function<std::uint16_t(Slot& slot, Dialog& dialog, unsigned number)>;

// What one module did in the slot.
struct ModuleRun {
  std::string module;
  std::uint16_t type = 0;      // PLUGTYPE
  std::string title;           // its title buffer
  bool processed = false;      // PLUGPROCESS was called (not when a chain was queued first)
  std::uint16_t process = 0;   // PLUGPROCESS
  bool dialog_shown = false;   // the module called VNEXECDIALOG
  std::uint16_t end_code = 0;  // how the dialog was closed
  std::uint16_t dialog = 0;    // PLUGDIALOG
  // The slot's questionnaire is once per caller (once_per_caller.h) and its
  // caller has answered it: at the start no entry point was called; at an
  // OK (another slot of theirs was kept meanwhile) the dialog closed with
  // Cancel instead, so that nothing was written.
  bool answered_before = false;
  // What the host saw that the sysop must hear of (slot_report.h), in the
  // order seen: files that did not open, an argument line cut short, no
  // dialog shown, OK and nothing written, the chained module not found.
  std::vector<Report> reports;
};

class SlotRunner {
 public:
  SlotRunner(Host& host, ModuleSet& modules) : host_(host), modules_(modules) {}

  // A slot's whole life for one caller: opened, `module` and every module it
  // chains run in turn, closed. Without a filler every dialog closes with OK.
  std::vector<ModuleRun> run(std::uint32_t user_id, std::string argline, const Module& module,
                             const DialogFiller& fill = {});

  // The same in steps, for callers that keep slots open while a dialog waits.
  // `line` says where the caller came from (the answer sets keep it).
  Slot& open(std::uint32_t user_id, std::string argline, SlotLine line = SlotLine::Run);
  // PLUGTYPE, the broadcasts, then PLUGPROCESS unless the module queued a
  // chain meanwhile. The dialog waits for end_dialog when run.dialog_shown is
  // set. Queued modules start in the order they were asked for.
  ModuleRun start(Slot& slot, const Module& module);
  void end_dialog(Slot& slot, ModuleRun& run, std::uint16_t end_code);
  // PLUGDESTROY; the slot's dialog goes with the object.
  void destroy(Slot& slot);
  // The next queued module, its parameters made the slot's argument line;
  // null when none is queued, or when the module asked for cannot be
  // started: that is reported in `last`, the run of the module that asked.
  const Module* next_module(Slot& slot, ModuleRun& last);
  // Destroys a live object, tells the others the caller left, closes the slot.
  void close(Slot& slot);

  // The two steps a batch run and a served slot both take, so that both call
  // the module the same way. advance: from `next` on, each module started
  // and, unless it shows a dialog, destroyed and followed by the one it
  // chained; `finished` hears of each module's run as it ends. True when a
  // dialog waits, its module's run in `run`; false when no module is left.
  bool advance(Slot& slot, const Module* next, ModuleRun& run, const std::function<void(ModuleRun&)>& finished);
  // The waiting dialog closed with end_code: PLUGDIALOG, PLUGDESTROY; gives
  // the module to advance to (null: none), reports added to `run`.
  const Module* close_dialog(Slot& slot, ModuleRun& run, std::uint16_t end_code);

 private:
  void require_host_thread() const;
  void broadcast(Slot& to, std::vector<std::uint8_t>& message);
  void broadcast_all(const Slot* except, const std::vector<std::uint8_t>& message);
  std::vector<std::uint8_t> roll_call() const;

  Host& host_;
  ModuleSet& modules_;
};

}  // namespace ventarw
