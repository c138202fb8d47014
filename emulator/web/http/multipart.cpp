// A multipart/form-data reader: the body is split at its boundary lines and
// each part's Content-Disposition gives its name. Everything is found with
// bounded searches in the body, which the server has already limited.
#include "emulator/web/http/multipart.h"

#include <cctype>

namespace ventarw::web::http {

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool same_text(std::string_view a, std::string_view b) { return same_name(a, b); }

// The parameters after the first ';' of a header value: key=value or key="value".
std::multimap<std::string, std::string> parameters(std::string_view value) {
  std::multimap<std::string, std::string> found;
  std::size_t at = value.find(';');
  while (at != std::string_view::npos && at < value.size()) {
    // Steps over the ';' that at points to; a trailing ';' then leaves no '=' to find and ends the
    // loop.
    ++at;
    std::size_t end = at;
    std::string text;
    // A quoted value may hold ';'; a backslash keeps the next character.
    const std::size_t eq = value.find('=', at);
    if (eq == std::string_view::npos) break;
    std::string key(trimmed(value.substr(at, eq - at)));
    // The cast matters: std::tolower is undefined for a negative char, which bytes above 127 can
    // be.
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t v = eq + 1;
    while (v < value.size() && value[v] == ' ') ++v;
    if (v < value.size() && value[v] == '"') {
      for (end = v + 1; end < value.size() && value[end] != '"'; ++end) {
        // Skips the backslash so that the next character, even a quote, is taken as text and does
        // not end the value.
        if (value[end] == '\\' && end + 1 < value.size()) ++end;
        text += value[end];
      }
      // From the closing quote on, text up to the next ';' is ignored. Without a closing quote the
      // search gives npos, and what was gathered is kept as the last value.
      end = value.find(';', end);
    } else {
      end = value.find(';', v);
      text = std::string(trimmed(value.substr(v, end == std::string_view::npos ? std::string_view::npos : end - v)));
    }
    found.emplace(std::move(key), std::move(text));
    at = end;
  }
  return found;
}

}  // namespace

std::optional<std::string> multipart_boundary(std::string_view content_type) {
  const std::string_view type = trimmed(content_type.substr(0, content_type.find(';')));
  if (!same_text(type, "multipart/form-data")) return std::nullopt;
  const auto params = parameters(content_type);
  const auto it = params.find("boundary");
  // A boundary is 1 to 70 characters (RFC 2046).
  if (it == params.end() || it->second.empty() || it->second.size() > 70) return std::nullopt;
  return it->second;
}

std::multimap<std::string, std::string> form_fields(const Request& req) {
  std::multimap<std::string, std::string> fields;
  const std::optional<std::string> boundary = multipart_boundary(req.get_header_value("Content-Type"));
  if (!boundary) return fields;
  const std::string_view body = req.body;
  const std::string delimiter = "--" + *boundary;
  // Content ends before the line break that precedes a delimiter, so that break never becomes part
  // of a field's value.
  const std::string next_part = "\r\n" + delimiter;
  // The first delimiter is sought without a leading line break, since it may open the body.
  std::size_t at = body.find(delimiter);
  if (at == std::string_view::npos) return fields;
  at += delimiter.size();
  for (;;) {
    if (body.substr(at, 2) == "--") break;  // the closing delimiter
    // Anything up to the end of the boundary line is padding.
    const std::size_t line_end = body.find("\r\n", at);
    if (line_end == std::string_view::npos) break;
    const std::size_t head_start = line_end + 2;
    // Starting two characters back lets the boundary line's own break count as half of the blank
    // line, so a part without header lines is still recognised. head_end is then head_start - 2,
    // which is why the length of head is guarded below against wrapping round.
    const std::size_t head_end = body.find("\r\n\r\n", head_start - 2);
    if (head_end == std::string_view::npos) break;
    const std::size_t content_start = head_end + 4;
    const std::size_t content_end = body.find(next_part, content_start);
    // An unterminated part is dropped, while the fields read before it are still returned.
    if (content_end == std::string_view::npos) break;
    std::optional<std::string> name;
    bool file = false;
    std::string_view head = body.substr(head_start, head_end > head_start ? head_end - head_start : 0);
    while (!head.empty()) {
      // Turns npos into the full length, so the last header line, which has no break after it, is
      // read too.
      const std::size_t end = std::min(head.find("\r\n"), head.size());
      const std::string_view line = head.substr(0, end);
      head.remove_prefix(std::min(end + 2, head.size()));
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos || !same_text(trimmed(line.substr(0, colon)), "Content-Disposition"))
        continue;
      const std::string_view value = line.substr(colon + 1);
      if (!same_text(trimmed(value.substr(0, value.find(';'))), "form-data")) continue;
      const auto params = parameters(value);
      if (const auto it = params.find("name"); it != params.end()) name = it->second;
      // A part with an empty file name still counts as an ordinary field.
      file = params.count("filename") > 0 && !params.find("filename")->second.empty();
    }
    if (name && !file) fields.emplace(*name, std::string(body.substr(content_start, content_end - content_start)));
    at = content_end + next_part.size();
  }
  return fields;
}

}  // namespace ventarw::web::http
