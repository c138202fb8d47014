// The dialog as a caller sees it in the browser: one form whose items sit at
// the script's positions and sizes (dialog units times one scale, set in the
// style sheet) where the window is wide enough, and flow one under another
// where it is not; in the script's order either way, so that Tab follows the
// script. Its texts are the module's bytes, decoded from the board's code page.
#pragma once

#include "emulator/core/code_page.h"
#include "emulator/core/dialog.h"
#include "emulator/web/caller_flow.h"

#include <string>

namespace ventarw::web {

// The <form> of the dialog, caption included, after the link to the layout
// style sheet for windows wide enough for it. The tokens go in hidden fields.
// A refused text shows in its box as typed, with its message at the box.
std::string dialog_form_html(const Dialog& dialog, const CodePage& page, const std::string& form_token,
                             const std::string& dialog_token, const RefusedTexts& refused = {});

}  // namespace ventarw::web
