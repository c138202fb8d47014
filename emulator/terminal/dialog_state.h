// What the caller has done to a dialog so far: the text in each edit box,
// the check boxes, radio buttons and entries chosen, where the focus and
// the cursors in lists stand, and whether a drop-down list is open. The
// choices read back as the host's answers, list entries by position, by
// the rules the web's form follows, so that both give the module the same.
#pragma once

#include "emulator/core/code_page.h"
#include "emulator/core/dialog.h"
#include "emulator/core/dialog_answers.h"
#include "emulator/terminal/edit_text.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ventarw::terminal {

// The places the focus goes to with Tab, in the script's order: each
// control that takes answers, a radio group once, and the buttons.
enum class StopKind : std::uint8_t { Edit, Check, Radio, List, Combo, Button };

struct Stop {
  StopKind kind;
  std::size_t item;                  // the control; of a radio group, its first button that takes answers
  std::vector<std::size_t> members;  // a radio group's buttons that take answers
};

class DialogState {
 public:
  DialogState(Dialog dialog, const CodePage& page);

  const Dialog& dialog() const { return dialog_; }
  // An item to change; the dialog's own state, never one it shares.
  DialogItem& item(std::size_t index) { return dialog_.items()[index]; }
  const std::vector<Stop>& stops() const { return stops_; }
  // The stop the focus is on, or null for a dialog without any.
  const Stop* focused() const { return stops_.empty() ? nullptr : &stops_[focus_]; }
  std::size_t focus() const { return focus_; }
  void set_focus(std::size_t stop);
  // Gives false at the last (first) stop, which keeps the focus.
  bool focus_next();
  bool focus_previous();
  // Tab goes round.
  void tab(bool forward);

  // The text of an edit box that takes answers, or null.
  EditText* edit(std::size_t item);
  const EditText* edit(std::size_t item) const;
  // The cursor in a list (an entry) or a radio group (a place in members).
  std::size_t cursor(std::size_t item) const { return cursors_[item]; }
  void set_cursor(std::size_t item, std::size_t value);

  void toggle_check(std::size_t item);
  // Checks the radio button and unchecks the others of its group.
  void choose_radio(std::size_t item);
  // A list box: the only entry chosen, or in a multiple-selection list the
  // entry turned on or off.
  void choose_entry(std::size_t item, std::size_t entry);
  // A drop-down list: an entry, or none (the empty choice).
  void choose_combo(std::size_t item, std::optional<std::size_t> entry);

  // The drop-down list open over the dialog, and the line its cursor is on
  // (0 the empty choice, then the entries).
  std::optional<std::size_t> open_combo;
  std::size_t combo_cursor = 0;

  // The answers of these choices: every check box and radio group, the
  // entries chosen in each list by position (a list of one choice with none
  // chosen keeps the state it was built with), and the text of each box
  // the caller changed, encoded into the code page. A text no box may hold
  // or the code page cannot hold gives no answer: the first such box is
  // named in `refused`, with why.
  struct Refusal {
    std::size_t item;
    std::string message;
  };
  Answers answers(const CodePage& page, std::optional<Refusal>& refused) const;

 private:
  Dialog dialog_;
  std::vector<Stop> stops_;
  std::size_t focus_ = 0;
  std::vector<std::optional<EditText>> edits_;
  std::vector<std::size_t> cursors_;
};

}  // namespace ventarw::terminal
