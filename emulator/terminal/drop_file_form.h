// The forms of the drop-file kinds: for each kind the lines the door reads,
// what each holds and how it is read. drop_file_kinds.cpp holds the tables,
// drop_file.cpp the one reader that walks them; a new kind is a new table.
#pragma once

#include "emulator/terminal/drop_file.h"

#include <cstdint>
#include <span>

namespace ventarw::terminal {

// What a line gives the door.
enum class DropField {
  CommType,     // DOOR32.SYS: 0 local, 1 serial, 2 telnet
  Handle,       // DOOR32.SYS: the comm or socket handle
  Port,         // COMn: (COM0: local)
  LocalOrBaud,  // CHAIN.TXT: KB when local, else the baud rate
  UserId,       // the user's record number
  RealName,     // the full name, split into FIRST and LAST
  FirstName,    // DORINFO#.DEF gives the two apart
  LastName,
  HandleName,  // the alias
  City,
  PhoneHome,
  PhoneWork,
  SecurityLevel,
  TimesOn,
  LastCall,
  SecondsLeft,
  MinutesLeft,
  Emulation,
  Rows,
  Columns,
  Expiration,
  Birth,
  Node,
};

// How a line's text is read.
enum class Reading {
  Number,      // decimal digits, from `low` to `high`
  Signed,      // an optional '-' and digits (a handle may be -1)
  Text,        // any bytes
  PastDate,    // mm/dd/yy or mm-dd-yy (or a four-digit year); 00/00/00 is none
  AnyDate,     // the same, a two-digit year read around this year (expiration)
  YesNo,       // 1 or 0, Y or N
  Port,        // COMn or COMn:
  Graphics,    // DOOR.SYS: GR, NG, 7E or RIP
  KbOrNumber,  // KB, or a number
};

// Whether the door cannot go on without the line. A needed line that is
// missing, empty or nonsense refuses the file; any other is left out.
enum class Need { Needed, Optional };

// One line of a form. Columns: the line (from 1), the field, whether the
// door needs it, how it is read, the range of a number, and the number of
// lines the file must have for the line to be read at all (0: any; 52 for
// DOOR.SYS's longer form, so that comments after a 31-line file are never
// taken for its fields).
struct DropLine {
  std::uint8_t line;
  DropField field;
  Need need;
  Reading reading;
  std::uint32_t low;
  std::uint32_t high;
  std::uint8_t only_in;
};

struct DropForm {
  DropFileKind kind;
  std::span<const DropLine> lines;
};

// The form of a kind.
const DropForm& drop_form(DropFileKind kind);

// How a field is named in an error: "the user's record number".
const char* drop_field_title(DropField field);

}  // namespace ventarw::terminal
