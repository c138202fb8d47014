// DOS device names: a name whose base (the part before its first dot) is
// CON, AUX, PRN, NUL, COM1-COM9 or LPT1-LPT9, in any case and with any
// extension, names a device in every folder, never a file.
#pragma once

#include <string_view>

enum class DosDevice {
  None,   // a file or folder name
  Null,   // NUL: takes every write and reads as empty
  Other,  // a device no host file stands for: nothing can be opened
};

// The device one name (no separators) stands for.
DosDevice dos_device_name(std::string_view name);

// The device a whole DOS path stands for: its last name's, or Other when a
// folder of the path is a device name, which leaves no file to reach.
DosDevice dos_device(std::string_view dos_name);
