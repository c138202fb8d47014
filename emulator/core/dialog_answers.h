// Filling a dialog as a caller would: typing into edit boxes, clicking check
// boxes and radio buttons, choosing list entries, and closing it. The command
// line's --answers and the web front end both go through here. Items are
// named by their item number n (control identifier 1000 + n).
#pragma once

#include "emulator/core/code_page.h"
#include "emulator/core/dialog.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ventarw {

// An answer that does not fit the dialog; the message says which item and why.
class AnswerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Dialog end codes of the OK and Cancel buttons.
inline constexpr std::uint16_t kEndOk = 1;
inline constexpr std::uint16_t kEndCancel = 2;

// The control identifier of an item number.
std::uint16_t control_id(std::int32_t item);

// Types text (bytes of the code page) into an edit box. A text the box may
// not hold (box_text.h: a line break in a box of one line, a control
// character) throws an AnswerError naming the item. Every line break
// ("\n", "\r\n" or a lone "\r") becomes CR LF, and typing stops at the
// box's limit, a CR LF counting two characters, neither it nor a character
// of the code page ever split.
void answer_text(Dialog& dialog, std::int32_t item, std::string_view text, const CodePage& page = CodePage::fallback());
// Sets a check box or radio button; checking a radio button unchecks the
// other radio buttons of its group.
void answer_check(Dialog& dialog, std::int32_t item, bool checked);
// Selects the first entry with exactly this text in a list box (the only
// selection) or a drop-down list.
void answer_choice(Dialog& dialog, std::int32_t item, std::string_view entry);
// Makes exactly these entries the selection of a multiple-selection list box.
void answer_choices(Dialog& dialog, std::int32_t item, const std::vector<std::string>& entries);

// Makes exactly the entries at these positions the selection of a list box
// or drop-down list (at most one where the list takes one). Front ends that
// show the entries answer by position: of two equal lines in a list file
// either can be chosen, and both.
struct EntryPositions {
  std::vector<std::size_t> at;
  bool operator==(const EntryPositions&) const = default;
};
void answer_positions(Dialog& dialog, std::int32_t item, const EntryPositions& positions);

// One answer as the callers give it: a text (edit box, list box, drop-down
// list), true/false (check box, radio button), texts (multiple-selection
// list box), bytes of the code page, or the positions of list entries. The
// value must be of the kind the control takes; entry texts (the command
// line's --answers) name the first entry of that text.
using AnswerValue = std::variant<std::string, bool, std::vector<std::string>, EntryPositions>;
// The answers of one closing, in the order they are applied: item number and
// value (the answers file of a run, a posted form, a terminal's dialog).
using Answers = std::vector<std::pair<std::int32_t, AnswerValue>>;
void apply_answer(Dialog& dialog, std::int32_t item, const AnswerValue& value,
                  const CodePage& page = CodePage::fallback());

// "OK", "Cancel" (any case) or a decimal end code 0 to 65535.
std::uint16_t parse_end_code(std::string_view text);

}  // namespace ventarw
