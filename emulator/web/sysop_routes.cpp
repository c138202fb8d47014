// The routes of the sysop's pages. Who is a sysop is read from the settings
// at each request, so that a change of SYSOPS holds at once; the answer sets
// are read on the host thread, and the pages made off it.
#include "emulator/core/answer_export.h"
#include "emulator/core/sysops.h"
#include "emulator/web/sysop_pages.h"
#include "emulator/web/web_app.h"

#include "emulator/web/http/http_message.h"

#include <charconv>

namespace ventarw::web {

namespace {

// Handlers turn the query string or the number in the path into a filter or an id, copy the answer
// sets out through kept_sets, and shape them with applications_of before a page or download is
// made. WebApp::dispatch calls sysop() first and answers 404 when it is false, so the handlers use
// their session without a null check. It also holds that session's mutex while a handler runs.
constexpr const char* kHtml = "text/html; charset=utf-8";

// Columns: the export's extension, its content type.
struct ExportFormat {
  const char* extension;
  const char* content_type;
};
// An extension added here must also go into the route's (csv|json) pattern, and into the choice in
// sysop_export, which hands everything but csv to export_json.
constexpr ExportFormat kExportFormats[] = {
    {"csv", "text/csv; charset=utf-8"},
    {"json", "application/json; charset=utf-8"},
};

// The whole text must be one number in range: "", "12x" and an overflow all give nullopt. The
// delete routes admit ten digits, so 4294967296 matches the pattern but does not fit 32 bits, and
// the caller gets 404.
template <typename Number>
std::optional<Number> number_of(const std::string& text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

bool WebApp::sysop(const Session* session) {
  if (session == nullptr || context_.options.open) return false;
  const std::uint32_t user = session->user_id;
  return context_.host_thread.call([&] {
    const StoreRead read(context_.store);
    return is_sysop(context_.store.load_settings(), user);
  });
}

namespace {

// The sets come back by value, so callers filter and format them after the host thread has moved
// on.
std::vector<AnswerSet> kept_sets(HostThread& host_thread, Store& store, std::optional<std::uint32_t> user = {}) {
  return host_thread.call([&] {
    const StoreRead read(store);
    return store.answer_sets(user);
  });
}

}  // namespace

void WebApp::sysop_list(const http::Request& req, http::Response& res, Session* session) {
  const SysopQuery query = sysop_query(req.query);
  const std::vector<Application> applications =
      applications_of(kept_sets(context_.host_thread, context_.store, query.filter.user), query.filter);
  res.set_content(sysop_list_page(applications, query, session->form_token), kHtml);
}

void WebApp::sysop_application(const http::Request& req, http::Response& res, Session* session) {
  // Eighteen digits at most pass the route, so the value fits 64 bits; an unknown number falls
  // through the loop to the 404.
  const std::optional<std::int64_t> number = number_of<std::int64_t>(req.matches[1]);
  for (const Application& application : applications_of(kept_sets(context_.host_thread, context_.store)))
    if (number && application.number == *number) {
      res.set_content(sysop_application_page(application, session->form_token), kHtml);
      return;
    }
  res.status = 404;
}

void WebApp::sysop_summary(const http::Request& req, http::Response& res, Session* session) {
  const SysopQuery query = sysop_query(req.query);
  const std::vector<QuestionnaireSummary> summaries =
      summarize(applications_of(kept_sets(context_.host_thread, context_.store, query.filter.user), query.filter));
  res.set_content(sysop_summary_page(summaries, query, session->form_token), kHtml);
}

void WebApp::sysop_export(const http::Request& req, http::Response& res, Session*) {
  const std::string extension = req.matches[1];
  const SysopQuery query = sysop_query(req.query);
  const std::vector<Application> applications =
      applications_of(kept_sets(context_.host_thread, context_.store, query.filter.user), query.filter);
  for (const ExportFormat& format : kExportFormats) {
    if (extension != format.extension) continue;
    // Only the exact value "1" asks for the mark, and only the CSV export is given it.
    const bool bom = query_field(req.query, "bom") == "1";
    res.set_content(extension == "csv" ? export_csv(applications, bom) : export_json(applications),
                    format.content_type);
    // By now the extension equals a table entry, so the file name is answers.csv or answers.json.
    res.set_header("Content-Disposition", "attachment; filename=\"answers." + extension + "\"");
    return;
  }
  res.status = 404;
}

void WebApp::sysop_delete_form(const http::Request& req, http::Response& res, Session* session) {
  const std::optional<std::uint32_t> user = number_of<std::uint32_t>(req.matches[1]);
  if (!user) {
    res.status = 404;
    return;
  }
  // This only counts; sets kept or deleted before the post make the removed number differ from the
  // one shown here.
  const std::size_t kept = kept_sets(context_.host_thread, context_.store, *user).size();
  res.set_content(sysop_delete_page(*user, kept, session->form_token), kHtml);
}

void WebApp::sysop_delete(const http::Request& req, http::Response& res, Session* session) {
  const std::optional<std::uint32_t> user = number_of<std::uint32_t>(req.matches[1]);
  if (!user) {
    res.status = 404;
    return;
  }
  // The form token is not spent as a dialog token is: a form sent twice runs the delete again, and
  // logs and shows that run's own count.
  const std::size_t removed = context_.host_thread.call([&] { return context_.store.delete_answer_sets(*user); });
  log("sysop " + std::to_string(session->user_id) + " deleted " + std::to_string(removed) + " answer sets of user " +
      std::to_string(*user) + "; the answers files are not touched");
  res.set_content(sysop_deleted_page(*user, removed, session->form_token), kHtml);
}

}  // namespace ventarw::web
