// What the text-file layer tells a program that wants to watch it: each open
// (its DOS name, reading or writing, and the system's error when it failed),
// for a file written, how many bytes reached it, and before a file is opened
// for writing, how it is about to change, which the program may refuse. Every module carries a
// copy of this layer of its own, so the watcher is a function the program
// exports by name, looked up once per copy; where the program has none (any
// host but ours) nothing is reported and an open costs one test more.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// One layout for every copy of the layer; `size` lets a watcher tell a
// shorter record made by an older module.
struct DosWatchEvent {
  std::uint32_t size;    // sizeof(DosWatchEvent)
  std::uint32_t kind;    // DosWatchKind
  const char* dos_name;  // the name opened (Opened, OpenFailed); null for Closed
  std::int32_t error;    // errno of a failed open, 0 if the system gave none
  std::uint32_t token;   // Closed: what the watcher answered to the file's Opened
  std::uint32_t failed;  // Closed: a write, the close or the replacement failed
  std::uint64_t bytes;   // Closed: bytes that reached the file
  std::uint32_t change;  // WillChange: DosChangeWay (added later: older records end before it)
};

// The size of the record before `change` was added: what older copies of the
// layer send.
inline constexpr std::uint32_t kDosWatchEventFirstSize = offsetof(DosWatchEvent, change);

// The watcher answers an Opened for writing with a token it wants back when
// the file closes (0: not watched), and a WillChange with 0 to let the open
// go ahead or anything else to refuse it (the open then fails as any open
// that fails); every other answer is ignored. A watcher that does not know
// WillChange answers 0.
typedef std::uint32_t (*DosWatcher)(const DosWatchEvent* event);

}  // extern "C"

enum DosWatchKind : std::uint32_t {
  kDosOpenedForReading = 1,
  kDosOpenedForWriting = 2,
  kDosReadingFailed = 3,  // the open for reading failed
  kDosWritingFailed = 4,  // the open for writing failed
  kDosClosedWriting = 5,  // a file opened for writing was closed
  kDosWillChange = 6,     // a file is about to be opened for writing (dos_name, change)
};

// How a file opened for writing changes. Columns of the writer's modes:
// Append (bytes added at the end), Empty (emptied or made), Rewrite (given
// new contents whole: the counter's replacement, an overwrite in place).
enum DosChangeWay : std::uint32_t {
  kDosChangeAppend = 1,
  kDosChangeEmpty = 2,
  kDosChangeRewrite = 3,
};

// The name the program exports its watcher under.
inline constexpr const char kDosWatcherName[] = "ventarw_dos_watch";

// The program's watcher, looked up on first use; null when it has none.
DosWatcher dos_watcher();

// Reports an open; gives the token of a file opened for writing (0 when no
// one watches). errno is left as it was.
std::uint32_t dos_watch_open(const char* dos_name, bool writing, bool opened, int error);
// Asks before a file is opened for writing; false when the watcher refuses
// (errno is then EIO), true when it lets it or no one watches.
bool dos_watch_change(const char* dos_name, DosChangeWay way);
// Reports the close of a file whose open gave `token` (not 0).
void dos_watch_close(std::uint32_t token, std::uint64_t bytes, bool failed);
