// The dialog page's form, read back: which field holds which control, and the
// answers and end code a posted form gives. The form names controls by their
// place in the dialog and list entries by position, never by a text, so that
// what comes back is checked against the dialog as it was built. Texts come
// in as UTF-8 and go to the module as bytes of the board's code page.
#pragma once

#include "emulator/web/caller_flow.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

namespace ventarw::web {

// A posted form that does not fit its dialog; nothing of it is used.
class FormError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Field name to values, in the order posted.
using FormFields = std::multimap<std::string, std::string>;

// The field of the control at this place of the dialog's items.
std::string control_field(std::size_t index);
// The field of the radio group whose first item is at this place.
std::string group_field(std::size_t first);
// The button that closed the dialog.
inline constexpr const char* kCloseField = "close";

// Whether the control at this place takes answers: the first item with its
// identifier, as the module's reading of the dialog finds it.
bool answerable(const Dialog& dialog, std::size_t index);

// The answers the form gives, one per answerable control (a drop-down list
// left at its empty choice keeps the state it was built with), texts encoded
// into the code page; a text it cannot hold is listed in `refused` instead.
Answers answers_from_form(const Dialog& dialog, const FormFields& fields, const CodePage& page, RefusedTexts& refused);
// The end code: the identifier of one of the dialog's buttons.
std::uint16_t end_code_from_form(const Dialog& dialog, const FormFields& fields);

}  // namespace ventarw::web
