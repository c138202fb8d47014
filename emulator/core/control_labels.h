// Which static text names each control, one rule for every front end (the
// web page's labels, the terminal's, the answer sets the host keeps): a text
// names the control it stands closest to, after it in the script, on the
// control's row to its left or just above it, and never two controls. Check
// boxes and radio buttons carry their own texts; a radio group is named at
// its first button.
#pragma once

#include "emulator/core/dialog.h"

#include <cstddef>
#include <vector>

namespace ventarw {

inline constexpr std::size_t kNoLabel = static_cast<std::size_t>(-1);

// Whether a text names the item: edit boxes, lists, drop-down lists and the
// first radio button of each group.
bool takes_label(const Dialog& dialog, std::size_t index);

// Per item: the index of the static text that names it, or kNoLabel.
std::vector<std::size_t> control_labels(const Dialog& dialog);

}  // namespace ventarw
