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
  std::string body =
      "<form class=\"signin\" method=\"post\" action=\"/signin\" enctype=\"multipart/form-data\">\n"
      "<h1>Sign in</h1>\n" +
      hidden_token(token) +
      "\n<p><label for=\"user\">User id</label>"
      "<input id=\"user\" name=\"user\" inputmode=\"numeric\" autocomplete=\"username\" maxlength=\"10\" required"
      " value=\"" + html_escape(user) + "\"></p>\n"
      "<p><label for=\"password\">Password</label>"
      "<input id=\"password\" name=\"password\" type=\"password\" autocomplete=\"current-password\""
      " maxlength=\"1023\" required></p>\n";
  if (!error.empty()) body += "<p class=\"error\" role=\"alert\">" + html_escape(error) + "</p>\n";
  body += "<p><button type=\"submit\">Sign in</button></p>\n</form>\n";
  return page("Sign in", body);
}

std::string dialog_page(const std::string& title, const std::string& dialog_form, const std::string& form_token,
                        bool open_mode) {
  return page(title, dialog_form + session_end_form(form_token, open_mode));
}

std::string message_page(const std::string& caption, const std::string& text, const std::string& form_token) {
  return page(caption,
              "<form class=\"message\" method=\"post\" action=\"/message\" enctype=\"multipart/form-data\""
              " role=\"alertdialog\" aria-labelledby=\"message-caption\" aria-describedby=\"message-text\">\n"
              "<h1 class=\"caption\" id=\"message-caption\">" +
                  html_escape(caption) + "</h1>\n<p id=\"message-text\">" + html_escape(text) + "</p>\n" +
                  hidden_token(form_token) + "<p><button type=\"submit\" autofocus>OK</button></p>\n</form>\n");
}

std::string done_page(const DoneView& view, const std::string& form_token) {
  std::string body = "<section class=\"done\">\n<h1>Done</h1>\n";
  // The reason names files and folders of the host: it is for the sysop's
  // log (where the server writes it), not for the caller's page.
  if (!view.error.empty())
    body += "<p class=\"error\" role=\"alert\">The host stopped this questionnaire. The sysop can find the reason in its log.</p>\n";
  else if (view.dialogs_closed == 0)
    body += "<p>The questionnaire ended without showing a dialog.</p>\n";
  else
    body += "<p>The questionnaire is over. Thank you.</p>\n";
  body += button_form("/restart", "Start again", form_token, "again");
  body += session_end_form(form_token, view.open_mode);
  body += "</section>\n";
  return page("Done", body);
}

std::string notice_page(const std::string& title, const std::string& text, const std::string& link,
                        const std::string& link_text) {
  return page(title, "<section class=\"notice\">\n<h1>" + html_escape(title) + "</h1>\n<p>" + html_escape(text) +
                         "</p>\n<p><a href=\"" + html_escape(link) + "\">" + html_escape(link_text) +
                         "</a></p>\n</section>\n");
}

}  // namespace ventarw::web
