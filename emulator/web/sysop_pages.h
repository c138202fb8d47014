// The sysop's pages: the applications kept (with the filters of `ventarw
// answers list`), one application, the summary with a chart per choice
// drawn on the server, and the delete of one caller's sets with its
// question first. Every text from outside goes through html_escape; no page
// needs its script.
#pragma once

#include "emulator/core/answer_views.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ventarw::web {

// Applications shown on one page of the list.
inline constexpr std::size_t kSysopPageSize = 50;

// The filters of a query string ("questionnaire", "user", "since",
// "until"), or why one of them cannot be read.
struct SysopQuery {
  AnswerFilter filter;
  std::size_t page = 1;  // of the list, from 1
  std::string error;     // for the sysop, naming the field
};
SysopQuery sysop_query(std::string_view query);
// One field of a query string, percent-decoded ('+' a blank); "" when absent.
std::string query_field(std::string_view query, std::string_view name);

// `applications` are those the filter took, oldest first; the page shows
// them newest first, kSysopPageSize at a time.
std::string sysop_list_page(const std::vector<Application>& applications, const SysopQuery& query,
                            const std::string& form_token);
std::string sysop_application_page(const Application& application, const std::string& form_token);
std::string sysop_summary_page(const std::vector<QuestionnaireSummary>& summaries, const SysopQuery& query,
                               const std::string& form_token);
// The question before a delete, and what the delete did.
std::string sysop_delete_page(std::uint32_t user, std::size_t kept, const std::string& form_token);
std::string sysop_deleted_page(std::uint32_t user, std::size_t removed, const std::string& form_token);

// The query string of a filter, for links that keep it.
std::string filter_query(const AnswerFilter& filter);

}  // namespace ventarw::web
