// An answer set: one page of a questionnaire as a caller closed it with OK,
// kept by the host in the same change of the store as the call's record
// changes, so that a change taken back keeps none. The pages one slot runs
// through (the chain of one application) share the slot's run id.
#pragma once

#include "emulator/core/dialog.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ventarw {

struct Slot;
class Host;

// Where a slot's caller came from. Columns of kSlotLines: line, its name.
enum class SlotLine : std::uint8_t { Run, Web, Ssh, Telnet, Door };
const char* slot_line_name(SlotLine line);

// A list entry chosen: its place in the list (from 0) and its text.
struct AnswerChoice {
  std::uint16_t position = 0;
  std::string text;
  bool operator==(const AnswerChoice&) const = default;
};

// A control as the module could read it. Texts are UTF-8, decoded from the
// board's code page.
struct AnswerControl {
  std::int32_t item = 0;             // the item number (control 1000 + item)
  std::string kind;                  // item_kind_name: "edit box", "check box", ...
  std::string label;                 // the text that names it to callers (a radio button's: its group's)
  std::string text;                  // an edit box's contents; a radio button's caption
  bool checked = false;              // a check box or radio button
  bool multiple = false;             // a list box of multiple selection
  std::int32_t group = 0;            // a radio button: the item number of its group's first button
  std::vector<AnswerChoice> chosen;  // a list's or drop-down list's selection
  bool operator==(const AnswerControl&) const = default;
};

// An answers file the module wrote while the page closed (its DOS name, UTF-8).
struct AnswerFile {
  std::string dos_name;
  bool numbered = false;  // drawn through the folder's counter (output code TU)
  bool operator==(const AnswerFile&) const = default;
};

struct AnswerSet {
  std::int64_t id = 0;        // given by the store
  std::string run;            // the slot's run: one application
  std::uint32_t page = 0;     // from 1 within the run
  std::string questionnaire;  // the argument line the page ran under
  std::string dialog_script;  // its first field, the dialog script's DOS name
  std::uint32_t user_id = 0;
  std::string answered;  // the host clock, "YYYY-MM-DDTHH:MM:SS"
  std::string line;      // slot_line_name
  std::vector<AnswerControl> controls;
  std::vector<AnswerFile> files;
  bool operator==(const AnswerSet&) const = default;
};

// The set of the page a slot's dialog closed on with OK: `dialog` as the
// module read it, the files its watch saw written. The page number and the
// run id are the slot's, drawn here.
AnswerSet answer_set_of(Host& host, Slot& slot, const Dialog& dialog);

// The first field of an argument line: the dialog script's name.
std::string_view dialog_script_of(std::string_view argline);

// The text that names a control to callers (a static text beside or above
// it, a check box's own caption), in the code page's bytes; empty when none.
std::string control_label(const Dialog& dialog, std::size_t index);

}  // namespace ventarw
