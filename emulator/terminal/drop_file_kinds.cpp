// The four drop-file kinds as tables of the lines the door reads. Lines
// left out are read by no one: DOOR.SYS line 14, the caller's password, has
// no row, so no byte of it is ever taken from the file.
#include "emulator/terminal/drop_file_form.h"

#include <cstdint>
#include <limits>

namespace ventarw::terminal {

namespace {

constexpr std::uint32_t kAny = std::numeric_limits<std::uint32_t>::max();
constexpr auto N = Need::Needed;
constexpr auto O = Need::Optional;
using F = DropField;
using R = Reading;

// Screen sizes outside what a terminal line keeps are left out (80 x 25).
constexpr std::uint32_t kRowsLow = 6, kRowsHigh = 300;
constexpr std::uint32_t kColumnsLow = 20, kColumnsHigh = 500;

// clang-format off
// Columns: line, field, need, reading, low, high, only in files of this many lines.
constexpr DropLine kDoor32Sys[] = {
    { 1, F::CommType,      N, R::Number,   0, 2,     0},
    { 2, F::Handle,        N, R::Signed,   0, 0,     0},
    { 5, F::UserId,        N, R::Number,   1, kAny,  0},
    { 6, F::RealName,      O, R::Text,     0, 0,     0},
    { 7, F::HandleName,    O, R::Text,     0, 0,     0},
    { 8, F::SecurityLevel, O, R::Number,   0, kAny,  0},
    { 9, F::MinutesLeft,   N, R::Number,   0, kAny,  0},
    {10, F::Emulation,     N, R::Number,   0, 4,     0},  // 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max Graphics
    {11, F::Node,          N, R::Number,   1, 65535, 0},
};

// 31 lines, or 52 in the longer form, whose extra lines are read only there.
constexpr DropLine kDoorSys[] = {
    { 1, F::Port,          N, R::Port,     0, 0,     0},
    { 4, F::Node,          N, R::Number,   1, 65535, 0},
    {10, F::RealName,      O, R::Text,     0, 0,     0},
    {11, F::City,          O, R::Text,     0, 0,     0},
    {12, F::PhoneHome,     O, R::Text,     0, 0,     0},
    {13, F::PhoneWork,     O, R::Text,     0, 0,     0},
    {15, F::SecurityLevel, O, R::Number,   0, kAny,  0},
    {16, F::TimesOn,       O, R::Number,   0, kAny,  0},
    {17, F::LastCall,      O, R::PastDate, 0, 0,     0},
    {18, F::SecondsLeft,   O, R::Number,   0, kAny,  0},
    {19, F::MinutesLeft,   N, R::Number,   0, kAny,  0},
    {20, F::Emulation,     N, R::Graphics, 0, 0,     0},
    {21, F::Rows,          O, R::Number,   kRowsLow, kRowsHigh, 0},
    {25, F::Expiration,    O, R::AnyDate,  0, 0,     0},
    {26, F::UserId,        N, R::Number,   1, kAny,  0},
    {32, F::Birth,         O, R::PastDate, 0, 0,     52},
    {36, F::HandleName,    O, R::Text,     0, 0,     52},
};

constexpr DropLine kChainTxt[] = {
    { 1, F::UserId,        N, R::Number,   1, kAny,  0},
    { 2, F::HandleName,    O, R::Text,     0, 0,     0},
    { 3, F::RealName,      O, R::Text,     0, 0,     0},
    { 8, F::LastCall,      O, R::PastDate, 0, 0,     0},
    { 9, F::Columns,       O, R::Number,   kColumnsLow, kColumnsHigh, 0},
    {10, F::Rows,          O, R::Number,   kRowsLow, kRowsHigh, 0},
    {11, F::SecurityLevel, O, R::Number,   0, kAny,  0},
    {14, F::Emulation,     N, R::YesNo,    0, 0,     0},
    {16, F::SecondsLeft,   N, R::Number,   0, kAny,  0},
    {21, F::LocalOrBaud,   O, R::KbOrNumber, 0, 0,   0},
};

// Families differ on line 10: one writes 1 for ANSI, another 2; 0 is ASCII.
constexpr DropLine kDorInfo[] = {
    { 4, F::Port,          N, R::Port,     0, 0,     0},
    { 7, F::FirstName,     O, R::Text,     0, 0,     0},
    { 8, F::LastName,      O, R::Text,     0, 0,     0},
    { 9, F::City,          O, R::Text,     0, 0,     0},
    {10, F::Emulation,     N, R::Number,   0, 4,     0},
    {11, F::SecurityLevel, O, R::Number,   0, kAny,  0},
    {12, F::MinutesLeft,   N, R::Number,   0, kAny,  0},
};

// Columns: kind, its lines.
constexpr DropForm kForms[] = {
    {DropFileKind::Door32Sys, kDoor32Sys},
    {DropFileKind::DoorSys,   kDoorSys},
    {DropFileKind::ChainTxt,  kChainTxt},
    {DropFileKind::DorInfo,   kDorInfo},
};

// Columns: field, how an error names it.
struct FieldTitle {
  DropField field;
  const char* title;
};
constexpr FieldTitle kFieldTitles[] = {
    {F::CommType,      "the comm type"},
    {F::Handle,        "the comm handle"},
    {F::Port,          "the port"},
    {F::LocalOrBaud,   "the baud rate"},
    {F::UserId,        "the user's record number"},
    {F::RealName,      "the user's name"},
    {F::FirstName,     "the user's first name"},
    {F::LastName,      "the user's last name"},
    {F::HandleName,    "the user's handle"},
    {F::City,          "the user's city"},
    {F::PhoneHome,     "the home phone"},
    {F::PhoneWork,     "the work phone"},
    {F::SecurityLevel, "the security level"},
    {F::TimesOn,       "the number of calls"},
    {F::LastCall,      "the date of the last call"},
    {F::SecondsLeft,   "the time left in seconds"},
    {F::MinutesLeft,   "the time left in minutes"},
    {F::Emulation,     "the emulation"},
    {F::Rows,          "the screen's rows"},
    {F::Columns,       "the screen's columns"},
    {F::Expiration,    "the expiration date"},
    {F::Birth,         "the birth date"},
    {F::Node,          "the node number"},
};
// clang-format on

}  // namespace

const DropForm& drop_form(DropFileKind kind) {
  for (const DropForm& form : kForms)
    if (form.kind == kind) return form;
  return kForms[0];
}

const char* drop_field_title(DropField field) {
  for (const FieldTitle& row : kFieldTitles)
    if (row.field == field) return row.title;
  return "the field";
}

}  // namespace ventarw::terminal
