// One host slot: the caller it serves, the module running in it with the
// object that module stored, the slot's dialog, the messages shown, the
// modules queued to start in it next, and what the host watches it do.
#pragma once

#include "emulator/core/answer_set.h"
#include "emulator/core/dialog.h"
#include "emulator/core/module.h"
#include "emulator/core/slot_watch.h"
#include "host/ventarw.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

// The host's handle of a slot is the address of this part of the slot.
struct VnSlotTag {};

namespace ventarw {

struct ShownMessage {
  std::string text;
  std::string caption;
  std::uint32_t type = 0;
};

// A module a VNSLOTPLUGIN call asked for, started once the running one is done.
struct ChainRequest {
  std::string module;
  std::string params;
};

struct Slot : VnSlotTag {
  LPSLOT handle() { return this; }

  std::uint16_t number = 0;        // VNSLOT, from 1
  std::uint32_t user_id = 0;       // the caller
  std::int32_t multi_id = 0;       // the caller's connection, the key of broadcasts
  std::string argline;             // VNARGS
  std::string caption;             // VNCAPTION
  void* object = nullptr;          // VNSETPOINTER / VNGETPOINTER
  const Module* module = nullptr;  // the module running, while its object lives (Host::set_module)
  Dialog dialog;
  std::vector<ShownMessage> messages;
  std::list<ChainRequest> chain;  // a list: empty, it takes no memory
  unsigned chained = 0;           // modules started by VNSLOTPLUGIN so far
  bool present = false;           // the other slots have been told of this caller
  SlotWatch watch;                // what the running module is seen to do
  std::size_t open_place = 0;     // in the host's open slots in opening order
  SlotLine line = SlotLine::Run;  // where the caller came from, set by the front end that opened it
  std::string run_id;             // the application its pages form, drawn with its first answer set
  std::uint32_t pages = 0;        // answer sets made in it so far
};

}  // namespace ventarw
