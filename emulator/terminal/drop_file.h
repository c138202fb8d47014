// The drop file a board host writes before it starts a door: who the caller
// is, on which line and terminal, with how much time. Four kinds are read,
// each described by a table of its lines (drop_file_kinds.cpp) that one
// reader walks; what the door needs is checked before anything is drawn.
#pragma once

#include "emulator/core/host_date.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ventarw::terminal {

// A drop file the door cannot use. what() is one line that names the file,
// the line and what was expected there:
// DOOR32.SYS line 5: the user's record number is "abc", not a number
class DropFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class DropFileKind { Door32Sys, DoorSys, ChainTxt, DorInfo };
// How the host hands the door its caller: no line of its own (the door draws
// on standard input and output), a serial port, or a socket.
enum class CommType { Local, Serial, Telnet };
// Avatar, RIP and the other graphics modes are drawn as ANSI.
enum class Emulation { Ascii, Ansi };

// "DOOR32.SYS", "DOOR.SYS", "CHAIN.TXT", "DORINFO#.DEF".
const char* kind_title(DropFileKind kind);

// What the door takes from a drop file. Texts are the file's bytes (blanks
// around them taken off), in the host's code page; drop_file_record.h turns
// them into record text.
struct DropFile {
  DropFileKind kind = DropFileKind::Door32Sys;
  CommType comm = CommType::Local;
  // DOOR32.SYS line 2: the socket's descriptor for comm type 2 (-1 when the
  // host passes none); other kinds have no handle.
  std::optional<long> handle;
  // The host's user number; DORINFO#.DEF has none, and the door then needs
  // the user's ID from its command line.
  std::optional<std::uint32_t> user_id;
  std::string real_name;  // as the file gives it, also where FIRST and LAST come from
  std::string first;
  std::string last;
  std::string handle_name;
  std::string city;
  std::string phone_home;
  std::string phone_work;
  std::optional<DateTime> birth;
  std::optional<DateTime> last_call;
  std::optional<DateTime> expiration;
  std::optional<std::uint32_t> security_level;
  std::optional<std::uint32_t> times_on;
  std::uint32_t seconds_left = 0;  // the time left this call, bounding the dialog
  Emulation emulation = Emulation::Ansi;
  unsigned rows = 25;
  unsigned columns = 80;
  // The node; CHAIN.TXT has none, nor has DORINFO1.DEF, which hosts write
  // under that name on every node.
  std::optional<unsigned> node;
  unsigned line_count = 0;  // lines the file has, extra ones included

  bool local() const { return comm == CommType::Local; }
  std::uint32_t minutes_left() const { return seconds_left / 60; }
};

// How a two-digit year is read: relative to this year, dates of the past
// (last call, birth) take the latest year ending in those digits that is not
// after it; an expiration date the year within 50 years before to 49 after.
// 0 takes this year from the system's clock (the door passes its own, which
// `--now` sets).
struct DropFileOptions {
  unsigned this_year = 0;
};

// The kind a file's name gives (the last part of the path, in any case), or
// nothing. DORINFO#.DEF takes a node digit 1-9 or letter A-Z (10-35) for #.
std::optional<DropFileKind> drop_file_kind_of(std::string_view path);

// Reads the drop file at `path`; a file that cannot be read, that is none of
// the kinds, or whose lines the door needs are missing or make no sense,
// throws a DropFileError.
DropFile read_drop_file(const std::string& path, const DropFileOptions& options);
// The same for the file's bytes in hand; `path` names it in errors.
DropFile parse_drop_file(std::string_view path, std::string_view bytes, const DropFileOptions& options);

// The largest drop file read: every kind is a few hundred bytes.
inline constexpr std::size_t kDropFileLimit = 64 * 1024;

}  // namespace ventarw::terminal
