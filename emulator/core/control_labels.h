// The text that names each control of a dialog to callers, as the web page
// names it today: the static text beside or above an edit box or a list (or
// right before it in the script), a check box's own caption, a radio
// group's legend (its first button's caption where it has none). The answer
// sets take their labels from here, so that one rule serves them all.
#pragma once

#include "emulator/core/dialog.h"

#include <string>
#include <vector>

namespace ventarw {

// One label per item of the dialog, in the code page's bytes; empty for an
// item nothing names (and for the items that are no controls).
std::vector<std::string> control_labels(const Dialog& dialog);

}  // namespace ventarw
