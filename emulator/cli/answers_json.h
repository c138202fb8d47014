// The answers of a run as JSON: one object per dialog shown, in order (one
// object stands for an array of one):
//   {"close": "OK" | "Cancel" | NUMBER, "controls": {"N": VALUE, ...}}
// N is the item number of the script line; VALUE a string (edit box, list
// box, drop-down list), true/false (check box, radio button) or an array of
// strings (multiple-selection list box).
#pragma once

#include "emulator/core/dialog_answers.h"

#include "emulator/cli/json_file.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ventarw::cli {

struct DialogAnswers {
  std::uint16_t close = kEndOk;
  Answers controls;  // in file order
};

// Checks the form of the whole file before anything runs.
std::vector<DialogAnswers> answers_from_json(const Json& document, const std::string& path);

// The answers' texts (UTF-8, as JSON has them) as bytes of the board's code
// page, before the first dialog is shown, so that list entries are matched
// as the module holds them. A character the code page lacks throws a
// CliError naming the file, the dialog and the item.
void encode_answers(std::vector<DialogAnswers>& dialogs, const CodePage& page, const std::string& path);

// Fills dialog `number` (from 1) as its encoded answers say and gives the
// end code; a text is cut to its box's limit in the code page's characters.
// An answer that does not fit the dialog throws a CliError naming the file,
// the dialog and the item, before the module sees the dialog closed.
std::uint16_t fill_dialog(Dialog& dialog, const DialogAnswers& answers, unsigned number, const std::string& path,
                          const CodePage& page);

}  // namespace ventarw::cli
