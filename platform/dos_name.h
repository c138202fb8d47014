// What one DOS name is: the same name whatever the case of its ASCII
// letters, and a device name: a name whose base (the part before its first
// dot) is CON, AUX, PRN, NUL, COM1-COM9 or LPT1-LPT9, in any case and with
// any extension, names a device in every folder, never a file.
#pragma once

#include <string_view>

char dos_upper(char c);
// Backslash, and the forward slash DOS takes as well.
bool dos_is_separator(char c);
// Whether two names are the same DOS name: ASCII letters compare without case.
bool dos_same_name(std::string_view a, std::string_view b);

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
