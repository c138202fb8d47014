// The dialog as the web front end shows it, for a script author: items that
// overlap each other or reach past the dialog's edges, and a page of the
// dialog alone with those items outlined, that needs no server to show.
#pragma once

#include "emulator/core/code_page.h"
#include "emulator/core/dialog.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ventarw::web {

struct LayoutProblem {
  std::size_t item;  // index into the dialog's items
  std::string message;
};

// Visible items only: panels lie under other items on purpose, and group
// markers show nothing. Item texts in the messages are decoded from the
// code page. `lines` gives the script line of each item, when known, for
// the message to name the line of the other item of an overlap.
std::vector<LayoutProblem> layout_problems(const Dialog& dialog, const CodePage& page,
                                           const std::vector<unsigned>& lines = {});

// A whole page with the style sheet inline, its texts decoded from the code
// page; problem items are outlined.
std::string preview_page(const Dialog& dialog, const std::vector<LayoutProblem>& problems, const CodePage& page);

// The browser window in pixels that shows the whole dialog at full scale.
struct WindowSize {
  unsigned width, height;
};
WindowSize preview_window(const Dialog& dialog);

}  // namespace ventarw::web
