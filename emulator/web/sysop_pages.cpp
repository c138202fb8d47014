// The sysop's pages' markup. They share the callers' frame and style sheet;
// each opens with the same links (the list, the summary and the exports,
// all with the filters in force) and a sign-out form.
#include "emulator/web/sysop_pages.h"

#include "emulator/core/dialog.h"
#include "emulator/web/html.h"
#include "emulator/web/pages.h"
#include "emulator/web/sysop_chart.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <regex>

namespace ventarw::web {

namespace {

// Gives -1 for any other character, which percent_decoded uses to tell a real escape from a stray
// percent sign.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes a query's name or value: "+" is a space and "%41" is 4 * 16 + 1 = 65, the letter A. A
// percent sign without two hex digits after it is kept as typed, so malformed input never fails.
std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
      // Steps over the two digits; the loop's own step passes the percent sign.
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Works byte by byte, so a character of several UTF-8 bytes becomes several escapes. A space
// becomes "%20", and "&", "=", "+" and "%" are escaped too, so query_field splits and decodes the
// result back to the same text. The colon stays, which keeps the times in the bounds readable.
std::string percent_encoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // isalnum is undefined for negative values, which a plain char above 127 may have; the shift
    // for the high digit needs the unsigned value as well.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~' || c == ':') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

// An empty bound passes, as it means no bound. Otherwise the whole text must have the form, so a
// date with a time but no seconds is refused.
bool time_bound(const std::string& text) {
  static const std::regex pattern(R"(\d{4}-\d{2}-\d{2}(T\d{2}:\d{2}:\d{2})?)");
  return text.empty() || std::regex_match(text, pattern);
}

template <typename Number>
bool whole_number(const std::string& text, Number& out) {
  // For the unsigned types used here from_chars takes no sign and no leading space, and reports a
  // number too big for the type. Requiring the end of the text refuses "12x", but out may then
  // already hold 12, so callers must use it only when this returns true.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

std::string hidden_token(const std::string& token) {
  return "<input type=\"hidden\" name=\"token\" value=\"" + html_escape(token) + "\">";
}

// The links every sysop page opens with, and the sign-out form.
std::string sysop_nav(const AnswerFilter& filter, const std::string& form_token) {
  const std::string query = filter_query(filter);
  // Without a filter the links carry no question mark. With one, the text is escaped for the
  // attribute, because "&" joins its fields.
  const std::string tail = query.empty() ? "" : "?" + query;
  return "<nav class=\"sysop-nav\" aria-label=\"Sysop\">\n<a href=\"/sysop" + html_escape(tail) +
         "\">Applications</a>\n<a href=\"/sysop/summary" + html_escape(tail) +
         "\">Summary</a>\n<a href=\"/sysop/export.csv" + html_escape(tail) +
         "\" download>Export CSV</a>\n<a href=\"/sysop/export.json" + html_escape(tail) +
         "\" download>Export JSON</a>\n"
         "<form method=\"post\" action=\"/signout\" enctype=\"multipart/form-data\" class=\"session\">" +
         hidden_token(form_token) + "<button type=\"submit\">Sign out</button></form>\n</nav>\n";
}

// The body goes in as it is: callers must have escaped every value in it. The filter only shapes
// the links on top; pages that belong to no list pass an empty one.
std::string sysop_page(const std::string& title, const AnswerFilter& filter, const std::string& form_token,
                       const std::string& body) {
  return page(title, "<div class=\"sysop\">\n" + sysop_nav(filter, form_token) + body + "</div>\n");
}

// Columns: field name, label, hint, the filter's text (none: the user id).
struct FilterField {
  // Serves as the input's name, as part of its id and as the key in the query, so it must match
  // the name sysop_query looks up.
  const char* name;
  const char* label;
  const char* hint;
  // A pointer to the member of AnswerFilter that holds the text. The user id is an optional
  // number, not a string, and so has null here.
  std::string AnswerFilter::*text;
};
// The form and filter_query both walk this table, so its order is that of the inputs and of the
// query's fields. A new filter needs a row here and its reading in sysop_query.
constexpr FilterField kFilterFields[] = {
    // clang-format off
    {"questionnaire", "Questionnaire", "argument line or dialog script", &AnswerFilter::questionnaire},
    {"user",          "User id",       "",                                nullptr},
    {"since",         "Since",         "YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS", &AnswerFilter::since},
    {"until",         "Until",         "YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS", &AnswerFilter::until},
    // clang-format on
};

// Gives an empty string for a filter that is not set, which the form shows as an empty box and
// filter_query leaves out.
std::string filter_value(const AnswerFilter& filter, const FilterField& field) {
  if (field.text != nullptr) return filter.*field.text;
  return filter.user ? std::to_string(*filter.user) : "";
}

// The inputs are filled from the parsed filter, not from what was typed, so a value that
// sysop_query turned down comes back empty, with the error below the form. The page number is not
// among the fields, so pressing Show drops it. The action is not escaped here; callers pass fixed
// paths.
std::string filter_form(const char* action, const SysopQuery& query) {
  std::string form = "<form class=\"filters\" method=\"get\" action=\"" + std::string(action) + "\">\n";
  for (const FilterField& field : kFilterFields) {
    const std::string id = std::string("filter-") + field.name;
    const std::string hint_id = id + "-hint";
    // An empty hint gives neither the small text nor the aria-describedby, which would otherwise
    // point at an id that is not on the page.
    form += "<p><label for=\"" + id + "\">" + field.label + "</label><input id=\"" + id + "\" name=\"" + field.name +
            "\" value=\"" + html_escape(filter_value(query.filter, field)) + "\"" +
            (*field.hint ? " aria-describedby=\"" + hint_id + "\"" : std::string()) + ">" +
            (*field.hint ? "<small id=\"" + hint_id + "\">" + field.hint + "</small>" : std::string()) + "</p>\n";
  }
  form += "<p><button type=\"submit\">Show</button></p>\n</form>\n";
  if (!query.error.empty()) form += "<p class=\"error\" role=\"alert\">" + html_escape(query.error) + "</p>\n";
  return form;
}

// An application goes by the questionnaire of its first page, whatever its later pages hold.
std::string questionnaire_of(const Application& application) {
  return application.pages.empty() ? "" : application.pages.front().questionnaire;
}

// A control's value as `ventarw answers show` gives it, in words.
std::string control_value(const AnswerControl& control) {
  if (control.kind == item_kind_name(ItemKind::Check)) return control.checked ? "checked" : "not checked";
  if (control.kind == item_kind_name(ItemKind::Radio))
    return "\u201C" + control.text + "\u201D " + (control.checked ? "checked" : "not checked");
  if (control.kind == item_kind_name(ItemKind::Edit)) return control.text;
  // Every kind other than the three above is shown by its chosen entries, joined by "; ".
  // Positions count from 0 and are shown from 1, so position 0 reads "(entry 1)".
  if (control.chosen.empty()) return "nothing chosen";
  std::string value;
  for (const AnswerChoice& choice : control.chosen)
    value += (value.empty() ? "" : "; ") + choice.text + " (entry " + std::to_string(choice.position + 1) + ")";
  return value;
}

// A scrolling box for a table wider than a phone; focusable, so that it
// scrolls from the keyboard.
std::string scroller(const std::string& label, const std::string& table) {
  // The label is escaped here, but the table is markup already and goes in unchanged.
  return "<div class=\"scroll\" tabindex=\"0\" role=\"region\" aria-label=\"" + html_escape(label) + "\">\n" + table +
         "</div>\n";
}

}  // namespace

// Returns the decoded value of the first field with that name. A missing field, one without "="
// and one with nothing after it all give an empty string, so callers cannot tell them apart.
// Splitting comes before decoding, so an escaped "&" or "=" inside a value does not cut it.
std::string query_field(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    // The last pair has no "&" after it: find gives npos and the minimum makes that the query's
    // length. In "user=7&page=2" the first end is 6, and 7 characters are removed, leaving
    // "page=2".
    const std::size_t end = std::min(query.find('&'), query.size());
    const std::string_view pair = query.substr(0, end);
    query.remove_prefix(std::min(end + 1, query.size()));
    const std::size_t eq = pair.find('=');
    if (percent_decoded(pair.substr(0, eq)) == name)
      return eq == std::string_view::npos ? "" : percent_decoded(pair.substr(eq + 1));
  }
  return "";
}

// Never fails: a field that cannot be used is left out of the filter, and error holds the text for
// the page to show. A bad page number is dropped without a message.
SysopQuery sysop_query(std::string_view query) {
  SysopQuery out;
  out.filter.questionnaire = query_field(query, "questionnaire");
  out.filter.since = query_field(query, "since");
  out.filter.until = query_field(query, "until");
  const std::string user = query_field(query, "user");
  std::uint32_t id = 0;
  // The id must fit 32 bits: 4294967296 is turned down like a word would be. The filter's user
  // stays unset then, which is different from filtering for user 0.
  if (!user.empty() && !whole_number(user, id))
    out.error = "User id: not a user id; every application is shown.";
  else if (!user.empty())
    out.filter.user = id;
  // The bound is cleared as well as reported, so text of another form reaches neither the form,
  // nor the links, nor whoever applies the filter.
  for (std::string AnswerFilter::*bound : {&AnswerFilter::since, &AnswerFilter::until})
    if (!time_bound(out.filter.*bound)) {
      out.error = "Since and until are YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS; that bound was left out.";
      (out.filter.*bound).clear();
    }
  const std::string page = query_field(query, "page");
  std::size_t number = 0;
  // Page 0 is ignored because pages count from 1 and the list page subtracts 1 from the number.
  if (whole_number(page, number) && number > 0) out.page = number;
  return out;
}

// The reverse of sysop_query for the filter: "user=7&since=2024-01-01", without a leading question
// mark and without the page number. Fields not set are left out, so no filter gives an empty
// string. The result is not yet escaped for HTML.
std::string filter_query(const AnswerFilter& filter) {
  std::string query;
  for (const FilterField& field : kFilterFields) {
    const std::string value = filter_value(filter, field);
    if (!value.empty()) query += (query.empty() ? "" : "&") + std::string(field.name) + "=" + percent_encoded(value);
  }
  return query;
}

// Takes all the applications that match, oldest first, and cuts out one page itself. Each must
// have at least one page, since its row is read from the first.
std::string sysop_list_page(const std::vector<Application>& applications, const SysopQuery& query,
                            const std::string& form_token) {
  const std::size_t total = applications.size();
  // Rounds up, so that a part-filled last page counts: with 50 to a page, 101 applications give
  // (101 + 49) / 50 = 3. An empty list still has one page.
  const std::size_t pages = std::max<std::size_t>(1, (total + kSysopPageSize - 1) / kSysopPageSize);
  // A number past the end, from an old link or after a deletion, shows the last page instead of an
  // empty one. The number must be at least 1, as the unsigned subtraction below would wrap.
  const std::size_t page_number = std::min(query.page, pages);
  std::string body = "<h1>Applications</h1>\n" + filter_form("/sysop", query);
  body += "<p id=\"list-count\">" + std::to_string(total) + (total == 1 ? " application" : " applications") +
          (total > kSysopPageSize ? ", page " + std::to_string(page_number) + " of " + std::to_string(pages) : "") +
          ", newest first.</p>\n";
  std::string table =
      "<table class=\"applications\">\n<thead><tr><th scope=\"col\">No.</th><th scope=\"col\">Answered</th>"
      "<th scope=\"col\">User</th><th scope=\"col\">Line</th><th scope=\"col\">Pages</th>"
      "<th scope=\"col\">Questionnaire</th><th scope=\"col\">Caller</th></tr></thead>\n<tbody>\n";
  const std::size_t skip = (page_number - 1) * kSysopPageSize;
  for (std::size_t i = skip; i < std::min(total, skip + kSysopPageSize); ++i) {
    // Reads the list from its end to put the newest first: of 101, row 0 is index 100. On an empty
    // list the loop does not run, so total - 1 is never reached.
    const Application& a = applications[total - 1 - i];
    const AnswerSet& first = a.pages.front();
    const std::string number = std::to_string(a.number);
    const std::string user = std::to_string(first.user_id);
    table += "<tr><td><a href=\"/sysop/application/" + number + "\">" + number + "</a></td><td>" +
             html_escape(first.answered) + "</td><td>" + user + "</td><td>" + html_escape(first.line) + "</td><td>" +
             std::to_string(a.pages.size()) + "</td><td>" + html_escape(questionnaire_of(a)) +
             "</td><td><a href=\"/sysop/user/" + user + "/delete\">Delete user " + user +
             "\u2019s sets</a></td></tr>\n";
  }
  table += "</tbody>\n</table>\n";
  body += scroller("Applications", table);
  if (pages > 1) {
    std::string links;
    const std::string query_text = filter_query(query.filter);
    // The page number goes last, after whatever filter is in force, so that stepping through the
    // list keeps the filter; "&" is needed only when there is one.
    const std::string base = "/sysop?" + query_text + (query_text.empty() ? "" : "&") + "page=";
    if (page_number > 1)
      links += "<a href=\"" + html_escape(base + std::to_string(page_number - 1)) + "\" rel=\"prev\">Newer</a>\n";
    if (page_number < pages)
      links += "<a href=\"" + html_escape(base + std::to_string(page_number + 1)) + "\" rel=\"next\">Older</a>\n";
    body += "<nav class=\"pager\" aria-label=\"Pages of the list\">\n" + links + "</nav>\n";
  }
  return sysop_page("Applications", query.filter, form_token, body);
}

// The application must have at least one page, as the heading takes the user and the line from the
// first.
std::string sysop_application_page(const Application& application, const std::string& form_token) {
  const AnswerSet& first = application.pages.front();
  const std::string number = std::to_string(application.number);
  std::string body = "<h1>Application " + number + "</h1>\n<p>User " + std::to_string(first.user_id) + ", on " +
                     html_escape(first.line) + ", " + std::to_string(application.pages.size()) +
                     (application.pages.size() == 1 ? " page" : " pages") + ".</p>\n";
  for (const AnswerSet& set : application.pages) {
    // The id comes from the set's page number, which therefore must differ between the sets of one
    // application for each section to be labelled by its own heading.
    const std::string heading_id = "page-" + std::to_string(set.page);
    body += "<section class=\"answered-page\" aria-labelledby=\"" + heading_id + "\">\n<h2 id=\"" + heading_id +
            "\">Page " + std::to_string(set.page) + ": " + html_escape(set.questionnaire) + "</h2>\n<p>Answered " +
            html_escape(set.answered) + ".</p>\n";
    std::string table =
        "<table class=\"controls\">\n<thead><tr><th scope=\"col\">Item</th><th scope=\"col\">Kind</th>"
        "<th scope=\"col\">Label</th><th scope=\"col\">Value</th></tr></thead>\n<tbody>\n";
    for (const AnswerControl& control : set.controls)
      table += "<tr><td>" + std::to_string(control.item) + "</td><td>" + html_escape(control.kind) +
               "</td><th scope=\"row\">" +
               html_escape(control.label.empty() ? "Item " + std::to_string(control.item) : control.label) +
               "</th><td class=\"value\">" + html_escape(control_value(control)) + "</td></tr>\n";
    table += "</tbody>\n</table>\n";
    body += scroller("Page " + std::to_string(set.page) + " controls", table);
    // Collected first, so that an empty string tells that there are no files and the sentence can
    // replace the list.
    std::string files;
    for (const AnswerFile& file : set.files)
      files += "<li>" + html_escape(file.dos_name) + (file.numbered ? " (numbered)" : "") + "</li>";
    body += files.empty() ? "<p>No answers files.</p>\n" : "<p>Answers files:</p>\n<ul>" + files + "</ul>\n";
    body += "</section>\n";
  }
  // One application belongs to no filter, so the links on top lead to the full list, summary and
  // exports.
  return sysop_page("Application " + number, AnswerFilter{}, form_token, body);
}

std::string sysop_summary_page(const std::vector<QuestionnaireSummary>& summaries, const SysopQuery& query,
                               const std::string& form_token) {
  std::string body = "<h1>Summary</h1>\n" + filter_form("/sysop/summary", query);
  if (summaries.empty()) body += "<p>No applications kept.</p>\n";
  // Runs on across all questionnaires, not per section, because the charts' title ids must be
  // unique on the whole page: chart-1, chart-2 and so on.
  std::size_t chart = 0;
  for (const QuestionnaireSummary& q : summaries) {
    body += "<section class=\"summary\">\n<h2>" + html_escape(q.questionnaire) + "</h2>\n<p>" +
            std::to_string(q.applications) + (q.applications == 1 ? " application" : " applications") + ".</p>\n";
    for (const ItemSummary& item : q.items) {
      const AnswerColumn& c = item.column;
      body += "<section class=\"item-summary\" data-page=\"" + std::to_string(c.page) + "\" data-item=\"" +
              std::to_string(c.item) + "\">\n<h3>" + html_escape(c.header) + "</h3>\n<p>Page " +
              std::to_string(c.page) + ", item " + std::to_string(c.item) + " (" + html_escape(c.kind) + ")</p>\n";
      // Choice items get a chart of counts. The others list the texts given, under a line such as
      // "3 of 5 given", where 5 is how many applications reached the item.
      if (item.choice) {
        body += choice_chart(item, "chart-" + std::to_string(++chart));
      } else {
        body += "<p class=\"given\">" + std::to_string(item.texts.size()) + " of " + std::to_string(item.reached) +
                " given</p>\n";
        if (!item.texts.empty()) {
          body += "<ul class=\"texts\">\n";
          for (const std::string& text : item.texts) body += "<li>" + html_escape(text) + "</li>\n";
          body += "</ul>\n";
        }
      }
      body += "</section>\n";
    }
    body += "</section>\n";
  }
  return sysop_page("Summary", query.filter, form_token, body);
}

// Only asks; the deletion is requested by the form, which posts the token to the same path that
// the list links to. A plain visit to that link therefore shows a question.
std::string sysop_delete_page(std::uint32_t user, std::size_t kept, const std::string& form_token) {
  const std::string id = std::to_string(user);
  std::string body = "<h1>Delete user " + id + "\u2019s answer sets</h1>\n";
  // With nothing to delete there is no form, just the statement.
  if (kept == 0) {
    body += "<p>User " + id + " has no answer sets kept.</p>\n";
    return sysop_page("Delete", AnswerFilter{}, form_token, body);
  }
  body += "<p id=\"delete-question\">Delete " + std::to_string(kept) + (kept == 1 ? " answer set" : " answer sets") +
          " of user " + id +
          " from the database? The answers files the result scripts wrote are not touched: delete their lines by "
          "hand if they must go too.</p>\n<form method=\"post\" action=\"/sysop/user/" +
          id + "/delete\" enctype=\"multipart/form-data\" class=\"delete\">" + hidden_token(form_token) +
          "<button type=\"submit\" aria-describedby=\"delete-question\">Delete them</button></form>\n"
          "<p><a href=\"/sysop\">Keep them</a></p>\n";
  return sysop_page("Delete", AnswerFilter{}, form_token, body);
}

// Shown after the deletion, with the number actually removed as the caller passes it in, which
// need not be the number the question named.
std::string sysop_deleted_page(std::uint32_t user, std::size_t removed, const std::string& form_token) {
  const std::string body = "<h1>Deleted</h1>\n<p id=\"deleted\" role=\"status\">" + std::to_string(removed) +
                           (removed == 1 ? " answer set" : " answer sets") + " of user " + std::to_string(user) +
                           " deleted from the database. The answers files were not touched.</p>\n";
  return sysop_page("Deleted", AnswerFilter{}, form_token, body);
}

}  // namespace ventarw::web
