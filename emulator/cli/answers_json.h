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
  std::vector<std::pair<std::int32_t, AnswerValue>> controls;  // in file order
};

// Checks the form of the whole file before anything runs.
std::vector<DialogAnswers> answers_from_json(const Json& document, const std::string& path);

// Fills dialog `number` (from 1) as its answers say and gives the end code.
// An answer that does not fit the dialog throws a CliError naming the file,
// the dialog and the item, before the module sees the dialog closed.
std::uint16_t fill_dialog(Dialog& dialog, const DialogAnswers& answers, unsigned number, const std::string& path);

}  // namespace ventarw::cli
