// Header lookup of the seam's request and response.
#include "emulator/web/http/http_message.h"

#include <algorithm>

namespace ventarw::web::http {

namespace {

// Gives the first match, or null. The pointer goes into `fields`, so it holds only until they
// change.
const std::string* find(const Fields& fields, std::string_view name) {
  for (const auto& [key, value] : fields)
    if (same_name(key, name)) return &value;
  return nullptr;
}

}  // namespace

bool same_name(std::string_view a, std::string_view b) {
  // Folds A to Z only, whatever the locale; other bytes must match exactly.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // The sizes are compared first because std::equal is given no end for b and would read past a
  // shorter one.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string Request::get_header_value(std::string_view name, std::size_t index) const {
  // The index counts down on matching names only: with index 1, the first match leaves 0 and the
  // second is returned.
  for (const auto& [key, value] : headers)
    if (same_name(key, name) && index-- == 0) return value;
  // A header sent with an empty value gives the same result; has_header tells the two apart.
  return "";
}

std::size_t Request::get_header_value_count(std::string_view name) const {
  return static_cast<std::size_t>(
      std::count_if(headers.begin(), headers.end(), [&](const auto& header) { return same_name(header.first, name); }));
}

bool Request::has_header(std::string_view name) const { return find(headers, name) != nullptr; }

void Response::set_header(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
}

void Response::set_content(std::string content, std::string_view content_type) {
  body = std::move(content);
  // A type already set is overwritten in place, so a second call does not add another Content-Type
  // line.
  for (auto& [key, value] : headers)
    if (same_name(key, "Content-Type")) {
      value = content_type;
      return;
    }
  headers.emplace_back("Content-Type", std::string(content_type));
}

bool Response::has_header(std::string_view name) const { return find(headers, name) != nullptr; }

}  // namespace ventarw::web::http
