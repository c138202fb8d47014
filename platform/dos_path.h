// DOS file names on the host's file system: backslashes separate folders, a
// drive letter maps to a folder the host is given (by default C: is the
// current folder), a name without a drive or a leading backslash is taken
// from the host's current drive and directory, an existing file or folder is
// found whatever the case of its name, and nothing resolves outside its drive.
#pragma once

#include "platform/dos_name.h"

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

// The drive map is process-wide, kept in the environment variables
// VENTARW_DRIVE_<LETTER>, so that every module loaded into the process (each
// with its own copy of this code) sees the same drives as the host that set
// them. An empty folder unmaps the drive.
void dos_map_drive(char letter, const std::string& folder);

// The current drive (C: at start) and each drive's current directory (its
// root at start), as DOS keeps them; process-wide like the drive map, in
// VENTARW_CURRENT_DRIVE and VENTARW_CURRENT_DIR_<LETTER>. Nothing the host
// offers a module changes them. The directory is a DOS path from the drive's
// root ("\ANSWERS\2026"); ".." in it stops at the root.
void dos_set_current_drive(char letter);
void dos_set_current_directory(char letter, const std::string& dos_folder);

// Forgets every drive mapping and current directory, also those the process
// inherited from its parent's environment: a host starts with only the
// drives it is given.
void dos_clear_drives();

// The whole drive state (map, current drive and directories) as a value, to
// be put back as it was: what tests use to leave the process as they found it.
struct DosDriveState {
  std::vector<std::pair<std::string, std::string>> variables;  // name, value
  bool operator==(const DosDriveState&) const = default;
};
DosDriveState dos_save_drives();
void dos_restore_drives(const DosDriveState& state);

// Opens a DOS file name as open(2) does (flags and mode as there; a
// descriptor, or -1 with errno set). The name is resolved beneath its
// drive's root: a symbolic link that leads out of the drive, an unmapped
// drive and a device name other than NUL open nothing; NUL is the null
// device. The descriptor is not inherited by programs the process starts.
int dos_open(const char* dos_name, int flags, mode_t mode = 0666);

// Whether the name is an existing folder, looked up as dos_open looks.
bool dos_is_folder(const char* dos_name);

// The native path of a DOS name, to show (a file found under some mix of
// case in its case, the rest of a new name as written); "" for a name that
// opens nothing. Open files with dos_open: a path can lead elsewhere by the
// time it is opened.
std::string dos_native_path(const char* dos_name);

// A file given new contents in one step: they are written to a sibling with
// a unique name in the file's folder, which is then renamed over the file,
// so that a reader finds the old contents or the new ones, never a mixture.
class DosReplacement {
 public:
  enum class Way {
    Refused,  // nothing can take the file's place (a folder, a file that may not be written, ...)
    Sibling,  // fd() is the new sibling's; commit() puts it in place
    InPlace,  // a link or a device: rewrite it where it is
  };

  DosReplacement() = default;
  ~DosReplacement() { discard(); }
  DosReplacement(const DosReplacement&) = delete;
  DosReplacement& operator=(const DosReplacement&) = delete;

  Way begin(const char* dos_name);
  // The sibling's descriptor, open for writing; the caller closes it.
  int fd() const { return fd_; }
  // Renames the closed sibling over the file; false, with the sibling
  // removed, when that fails.
  bool commit();
  // Removes a sibling not put in place.
  void discard();

 private:
  int fd_ = -1;
#if defined(_WIN32)
  std::string target_, sibling_;
#else
  int folder_ = -1;  // the file's folder, beneath the drive's root
  std::string name_, sibling_;
#endif
};

#if !defined(_WIN32)
// How names are resolved beneath a drive's root. Kernel: openat2 with
// RESOLVE_BENEATH, which follows a link that stays inside the drive; Walk:
// one name at a time with O_NOFOLLOW, which follows no link at all. Kernel is
// the default and turns into Walk for good where the kernel lacks openat2;
// tests set Walk to try the fallback.
enum class DosResolver { Kernel, Walk };
void dos_set_resolver(DosResolver resolver);
DosResolver dos_resolver();
#endif
