// What one caller does in a stage: a whole registration questionnaire under
// --open, or as many requests for a static page on one connection as the
// questionnaire makes, so the two differ only in what the server does.
#pragma once

#include "load_stage.h"

#include <cstddef>
#include <string>

// Open the session, GET the dialog page, POST the filled-in form with OK,
// sign out. `part` is the OK post: PLUGDIALOG, the answers written.
inline constexpr unsigned kQuestionnaireRequests = 4;
std::optional<VisitTimes> questionnaire(int port, unsigned n, bool keep_alive);

// kQuestionnaireRequests GETs of `path`; `part` is the first of them.
std::optional<VisitTimes> static_page(int port, const std::string& path, std::size_t bytes, bool keep_alive);

// The bytes of the registration's dialog page (its session then signs out,
// so the dialog closes with Cancel and nothing is written).
std::size_t dialog_page_bytes(int port);

struct StaticPage {
  std::string path;
  std::size_t bytes = 0;
};
// Of the pages the server sends as they are, the one closest in size.
StaticPage closest_static_page(int port, std::size_t bytes);
