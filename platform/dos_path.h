// DOS file names on the host's file system: backslashes separate folders, a
// drive letter maps to a folder the host is given (by default C: is the
// current folder), and an existing file or folder is found whatever the case
// of its name. A ".." never climbs above a drive's root.
#pragma once

#include <string>

// The drive map is process-wide, kept in the environment variables
// VENTARW_DRIVE_<LETTER>, so that every module loaded into the process sees
// the same drives as the host that set them.
void dos_map_drive(char letter, const std::string& folder);

// The native path of a DOS file name. A name that exists under some mix of
// case resolves to it; the rest of a new name keeps the case written. A
// relative name without a drive is taken in the current folder and cannot
// climb above it; a drive that is neither C: nor mapped gives "", which no
// open accepts.
std::string dos_native_path(const char* dos_name);
