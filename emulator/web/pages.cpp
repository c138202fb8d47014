// Page texts and markup. Every text from outside goes through html_escape.
#include "emulator/web/pages.h"

#include "emulator/web/html.h"

namespace ventarw::web {

namespace {

std::string hidden_token(const std::string& token) {
  return "<input type=\"hidden\" name=\"token\" value=\"" + html_escape(token) + "\">";
}

// A form with one button posting to `action`.
std::string button_form(const std::string& action, const std::string& label, const std::string& token,
                        const char* css) {
  return "<form method=\"post\" action=\"" + action + "\" enctype=\"multipart/form-data\" class=\"" + css + "\">" +
         hidden_token(token) + "<button type=\"submit\">" + html_escape(label) + "</button></form>\n";
}

std::string session_end_form(const std::string& token, bool open_mode) {
  return button_form("/signout", open_mode ? "End session" : "Sign out", token, "session");
}

}  // namespace

std::string page(const std::string& title, const std::string& body) {
  return "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         html_escape(title) +
         "</title>\n<link rel=\"stylesheet\" href=\"/static/dialog.css\">\n"
         "<script src=\"/static/dialog.js\" defer></script>\n</head>\n<body>\n<main>\n" +
         body + "</main>\n</body>\n</html>\n";
}

std::string sign_in_page(const std::string& token, const std::string& user, const std::string& error) {
  // A refused sign-in opens with its message focused, so that it is read
  // first (a lock-out says how long it lasts); a fresh form with the id box.
  const bool refused = !error.empty();
  const std::string described = refused ? " aria-describedby=\"signin-error\"" : "";
  std::string body =
      "<form class=\"signin\" method=\"post\" action=\"/signin\" enctype=\"multipart/form-data\">\n"
      "<h1>Sign in</h1>\n" +
      hidden_token(token) +
      "\n<p><label for=\"user\">User id</label>"
      "<input id=\"user\" name=\"user\" inputmode=\"numeric\" autocomplete=\"username\" maxlength=\"10\" required" +
      described + (refused ? "" : " autofocus") + " value=\"" + html_escape(user) +
      "\"></p>\n"
      "<p><label for=\"password\">Password</label>"
      "<input id=\"password\" name=\"password\" type=\"password\" autocomplete=\"current-password\""
      " maxlength=\"1023\" required" +
      described + "></p>\n";
  if (refused)
    body += "<p class=\"error\" id=\"signin-error\" tabindex=\"-1\" autofocus role=\"alert\">" + html_escape(error) +
            "</p>\n";
  body += "<p><button type=\"submit\">Sign in</button></p>\n</form>\n";
  return page("Sign in", body);
}

std::string dialog_page(const std::string& title, const std::string& dialog_form, const std::string& form_token,
                        bool open_mode, std::chrono::seconds idle_timeout) {
  // The page's script shows this notice before an idle session ends; a
  // keystroke or the button keeps the session.
  const std::string idle =
      "<div class=\"idle\" id=\"idle\" role=\"alert\" data-idle-seconds=\"" + std::to_string(idle_timeout.count()) +
      "\" hidden><p id=\"idle-text\"></p><p><button type=\"button\" id=\"idle-stay\">Keep the session</button></p>"
      "</div>\n";
  return page(title, dialog_form + idle + session_end_form(form_token, open_mode));
}

std::string message_page(const std::string& caption, const std::string& text, const std::string& form_token) {
  return page(caption,
              "<form class=\"message\" method=\"post\" action=\"/message\" enctype=\"multipart/form-data\""
              " role=\"alertdialog\" aria-labelledby=\"message-caption\" aria-describedby=\"message-text\">\n"
              "<h1 class=\"caption\" id=\"message-caption\">" +
                  html_escape(caption) + "</h1>\n<p id=\"message-text\">" + html_escape(text) + "</p>\n" +
                  hidden_token(form_token) + "<p><button type=\"submit\" autofocus>OK</button></p>\n</form>\n");
}

namespace {

// How a slot ended, as its last page tells the caller.
enum class Ending { Received, Cancelled, CancelledAfterPages, NoDialog, Failed, FailedAfterAnswers, AnsweredBefore };

Ending ending_of(const DoneView& view) {
  // The reason is in the server log: it names the board's own files and
  // folders, which are not the caller's to see.
  if (!view.error.empty() || view.incomplete)
    return view.dialogs_closed == 0 ? Ending::Failed : Ending::FailedAfterAnswers;
  if (view.answered_before) return Ending::AnsweredBefore;
  if (view.dialogs_closed == 0) return Ending::NoDialog;
  if (view.cancelled) return view.answers_sent == 0 ? Ending::Cancelled : Ending::CancelledAfterPages;
  return Ending::Received;
}

// Columns: ending, heading, message, whether it is an error.
struct EndingText {
  Ending ending;
  const char* heading;
  const char* text;
  bool error;
};
constexpr EndingText kEndings[] = {
    // clang-format off
    {Ending::Received,            "Answers received", "Your answers were received. The questionnaire is over. Thank you.", false},
    {Ending::Cancelled,           "Cancelled",        "You cancelled the questionnaire: nothing of your answers was kept.", false},
    // clang-format on
    {Ending::CancelledAfterPages, "Cancelled",
     "You cancelled the last page: nothing of its answers was kept. The answers"
     " of the pages before it were received.",
     false},
    {Ending::NoDialog, "Done", "The questionnaire ended without showing a dialog.", false},
    {Ending::AnsweredBefore, "Already answered",
     "You have answered this questionnaire already: it takes each caller's answers once.", false},
    {Ending::Failed, "Not completed",
     "This questionnaire could not be completed. The sysop has been told."
     " Nothing was written.",
     true},
    {Ending::FailedAfterAnswers, "Not completed",
     "This questionnaire could not be completed. The sysop has been told."
     " Your answers could not be written.",
     true},
};

const EndingText& ending_text(Ending ending) {
  for (const EndingText& row : kEndings)
    if (row.ending == ending) return row;
  return kEndings[0];
}

}  // namespace

std::string done_page(const DoneView& view, const std::string& form_token) {
  const EndingText& text = ending_text(ending_of(view));
  // The message is focused when the page opens, so that it is what is read.
  std::string body = "<section class=\"done\">\n<h1>" + std::string(text.heading) + "</h1>\n<p id=\"done-message\"" +
                     (text.error ? " class=\"error\" role=\"alert\"" : "") + " tabindex=\"-1\" autofocus>" + text.text +
                     "</p>\n";
  body += button_form("/restart", "Start again", form_token, "again");
  body += session_end_form(form_token, view.open_mode);
  body += "</section>\n";
  return page(text.heading, body);
}

std::string notice_page(const std::string& title, const std::string& text, const std::string& link,
                        const std::string& link_text) {
  return page(title, "<section class=\"notice\">\n<h1>" + html_escape(title) +
                         "</h1>\n<p id=\"notice-message\" tabindex=\"-1\" autofocus>" + html_escape(text) +
                         "</p>\n<p><a href=\"" + html_escape(link) + "\">" + html_escape(link_text) +
                         "</a></p>\n</section>\n");
}

}  // namespace ventarw::web
