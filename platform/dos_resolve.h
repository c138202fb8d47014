// How a DOS name is found beneath its drive's root on systems that are not
// Windows: the part of the path layer that the file layer (dos_file.cpp)
// opens, renames and removes through.
#pragma once

#include "platform/dos_name.h"

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// A drive root's folder held open (dos_path.cpp keeps one per drive between
// lookups, so that a name costs no open and close of its root).
struct DosKeptRoot;

// Where a DOS name lies: its drive's root folder, open, and the native path
// below it ('/' between names; "" is the root).
struct DosLocation {
  DosDevice device = DosDevice::None;  // Null: the name is NUL, there is no root
  int root = -1;                       // the root's descriptor, open while `keeps` is held
  std::shared_ptr<const DosKeptRoot> keeps;
  std::string root_path;
  std::vector<std::string> names;  // the path's names from the root, "." and ".." applied
  std::string below;

  DosLocation() = default;
  DosLocation(const DosLocation&) = delete;
  DosLocation& operator=(const DosLocation&) = delete;
};

// How `below` is made of the names: as written, or with each existing file
// or folder found whatever its case (the exact name first, then the first
// case-insensitive match in name order) and the rest as written.
enum class DosLookup { AsWritten, AnyCase };

// False, with errno set, for a name that reaches no file: an unmapped drive
// or one whose folder cannot be opened (root_path and below are then set all
// the same, to show), a device name other than NUL, or a device name used as
// a folder.
bool dos_locate(const char* dos_name, DosLocation& where, DosLookup lookup);
// Makes `below` of a location found AsWritten as AnyCase makes it.
void dos_look_up_case(DosLocation& where);

// How many drive roots are held open between lookups: one per drive letter
// at most, each the folder its drive's path led to when last looked at.
std::size_t dos_kept_roots();

// Opens `below` beneath the folder `root` as openat(2) would, without ever
// leaving it (DosResolver says how).
int dos_open_below(int root, const std::string& below, int flags, mode_t mode);
