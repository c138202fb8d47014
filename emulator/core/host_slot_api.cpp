// Host functions of the slot and its object: number, argument line, caption,
// the stored object pointer, and the start of another module in the slot.
#include "emulator/core/host.h"

#include "emulator/core/text_copy.h"

namespace ventarw {

std::uint16_t Host::VNSLOT(Slot& slot) { return slot.number; }

// A line longer than the buffer reaches the module cut: the sysop is told.
char* Host::VNARGS(Slot& slot, char* args, std::uint16_t size) {
  if (args != nullptr) slot.watch.args_read(slot.argline, size);
  return copy_text_out(args, size, slot.argline);
}

void Host::VNCAPTION(Slot& slot, const char* caption) { slot.caption = std::string(text_or_empty(caption)); }

void Host::VNSETPOINTER(Slot& slot, void* object) { slot.object = object; }

void* Host::VNGETPOINTER(Slot& slot) { return slot.object; }

// This host keeps no language libraries: there is nothing to release.
void Host::VNFREELANGLIBRARY(Slot&) {}

// Queued: the slot runner starts it once the running entry point returns.
void Host::VNSLOTPLUGIN(Slot& slot, const char* module, const char* params) {
  slot.chain.push_back(ChainRequest{std::string(text_or_empty(module)), std::string(text_or_empty(params))});
}

}  // namespace ventarw
