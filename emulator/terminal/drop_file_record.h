// The caller's record in the door's database, brought up to what the board
// knows: the drop file's fields over the record's, each cut to its field's
// width in the board's code page. A record the door has never seen is made
// from the drop file. No password is ever part of it.
#pragma once

#include "emulator/core/code_page.h"
#include "emulator/core/user_record.h"
#include "emulator/terminal/drop_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ventarw::terminal {

struct RecordRefresh {
  UserRecord record;
  bool made = false;  // no record was there: this one is made from the drop file
  // One line for each field left as it was because the board's code page
  // lacks a character of it: the user's city "Zürich": "ü" (U+00FC) ...
  std::vector<std::string> kept;
};

// The record `id` (the drop file's user number, or the one the command line
// gives) refreshed from the drop file. `drop_page` is the code page the host
// wrote the file in, `board` the database's. A field the drop file leaves
// empty or does not give keeps the record's value, as does a text that
// differs from the record's only in case (hosts write names in upper case).
RecordRefresh refresh_user_record(const DropFile& file, std::uint32_t id, const std::optional<UserRecord>& existing,
                                  const CodePage& drop_page, const CodePage& board);

}  // namespace ventarw::terminal
