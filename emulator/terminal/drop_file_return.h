// What the door gives back to the board after the caller's slot: DOOR.SYS
// with the time left shrunk by the time the door took, and MODUSER.DAT for
// the host family that reads a credit adjustment from it. Both replace the
// file whole, so that the host never reads half of one.
#pragma once

#include "emulator/core/user_record.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace ventarw::terminal {

// Lines 18 (seconds left) and 19 (minutes left) of the DOOR.SYS at `path`,
// less `used` (never below 0); every other byte of the file, its line ends
// and any lines past the form's included, stays as it was. The file is read
// again here rather than kept from the start, since it holds the caller's
// password. A file without those lines throws a DropFileError.
void write_back_door_sys(const std::string& path, std::chrono::seconds used);

// The credits the dialog gave: the change of the record's BALANCE, which a
// result script's AV adds to.
std::int64_t credit_adjustment(const UserRecord& before, const UserRecord& after);

// MODUSER.DAT at `path` with the credit adjustment on its first line and
// nothing else: the lines after it would change the caller's security level,
// flags and time, which the door has no business with. Nothing is written
// for an adjustment of 0 (the host reads 0 as no change), and a file left
// there from before is removed; gives whether the file was written.
bool write_moduser(const std::string& path, std::int64_t credits);

}  // namespace ventarw::terminal
