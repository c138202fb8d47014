// The pages of the web front end besides the dialog itself: the frame every
// page shares, sign-in, a message box, the end of a questionnaire, notices.
#pragma once

#include <chrono>
#include <string>

namespace ventarw::web {

// A whole page: head with the style sheet and script, then the body.
std::string page(const std::string& title, const std::string& body);

std::string sign_in_page(const std::string& token, const std::string& user, const std::string& error);

// The dialog's form with the session's sign-out form after it, and the
// notice the page shows before a session idle for `idle_timeout` ends.
std::string dialog_page(const std::string& title, const std::string& dialog_form, const std::string& form_token,
                        bool open_mode, std::chrono::seconds idle_timeout);

// A message box the module showed, with its OK button.
std::string message_page(const std::string& caption, const std::string& text, const std::string& form_token);

// What the caller sees when the slot has closed.
struct DoneView {
  unsigned dialogs_closed = 0;
  unsigned answers_sent = 0;  // dialogs closed with OK
  bool cancelled = false;     // the last dialog closed with Cancel: nothing of it was kept
  std::string error;          // why the host stopped the slot; told to the sysop, not shown, since it names host paths
  bool incomplete = false;    // the questionnaire did not do its work (slot_report.h)
  bool open_mode = false;
  bool answered_before = false;  // refused: once per caller, and this caller answered it
};
std::string done_page(const DoneView& view, const std::string& form_token);

// A short notice with one link on; used for refusals and ended sessions.
std::string notice_page(const std::string& title, const std::string& text, const std::string& link,
                        const std::string& link_text);

}  // namespace ventarw::web
