// The file operations of the change journal (change_journal.h), one seam with
// a provider per system: descriptors beneath the drive's root elsewhere,
// the C runtime and Win32 on Windows. A file is named by its drive's root
// folder and its path below it ('/' between names); every call gives false
// with `error` set to the system's reason when it fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ventarw::journal_files {

// Where a DOS name leads: its drive's root folder and the path below it.
// False for a name that leads to no file the journal needs to keep (a
// device, an unmapped drive, a name that opens nothing).
bool locate(const char* dos_name, std::string& root, std::string& below);

// What a file held before a change: whether it is there, and is a plain
// file (anything else is left to the system: a folder, a device, a pipe),
// its length and, when asked for, its bytes.
struct Before {
  bool exists = false;
  bool plain = false;
  std::uint64_t length = 0;
  std::string contents;
};
bool read_before(const std::string& root, const std::string& below, bool with_contents, Before& out,
                 std::string& error);

// The journal's own files, in the root: `name` is made when missing (and
// the root synced, so that it is found after a power loss), the bytes
// added at its end and synced before this returns.
bool append_synced(const std::string& root, const std::string& name, const std::string& bytes, std::string& error);
bool read_whole(const std::string& root, const std::string& name, std::string& out, std::string& error);
// The names in the root that start with `prefix`.
std::vector<std::string> names_starting(const std::string& root, const std::string& prefix);

// The undo steps, each idempotent: a file cut back to a length (a missing
// one is left missing), given its old bytes again, or removed (a missing one
// is fine).
bool cut_to(const std::string& root, const std::string& below, std::uint64_t length, std::string& error);
bool rewrite(const std::string& root, const std::string& below, const std::string& contents, std::string& error);
bool remove(const std::string& root, const std::string& below, std::string& error);

// Removes the siblings a replacement of the file left when it was stopped
// (dos_path.h: "~NAME.PROCESS.COUNT" beside it).
void remove_siblings(const std::string& root, const std::string& below);

// Syncs a file (a missing one is fine) and a folder ("" is the root) to the
// disk. Windows has no sync of a folder: its entries are the system's.
bool sync_file(const std::string& root, const std::string& below, std::string& error);
bool sync_folder(const std::string& root, const std::string& folder_below, std::string& error);

}  // namespace ventarw::journal_files
