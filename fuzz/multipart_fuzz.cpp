// Fuzz target: the web's multipart/form-data reader, which reads every form a
// browser posts. Two kinds of input, picked by the first byte's low bit.
//
// Even: the Content-Type header's value up to the first LF, then the body.
// Checks: a type that gives no boundary gives no fields; every field's
// content is bytes of the body, and the contents together are no longer
// than it (parts do not overlap).
// Odd: fields, each a name and a value ended by NUL, written as a browser
// would (names quoted, a boundary that no value holds); the reader must give
// back exactly those fields.
#include "emulator/web/http/multipart.h"
#include "fuzz/fuzz_input.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

using ventarw::web::http::form_fields;
using ventarw::web::http::multipart_boundary;
using ventarw::web::http::Request;

void read_posted(std::string_view input) {
  const std::size_t lf = input.find('\n');
  Request req;
  req.method = "POST";
  req.headers.emplace_back("Content-Type", std::string(input.substr(0, lf)));
  if (lf != std::string_view::npos) req.body = std::string(input.substr(lf + 1));
  const auto fields = form_fields(req);
  if (!multipart_boundary(req.get_header_value("Content-Type"))) FUZZ_CHECK(fields.empty());
  std::size_t contents = 0;
  for (const auto& [name, value] : fields) {
    FUZZ_CHECK(req.body.find(value) != std::string::npos);
    contents += value.size();
  }
  FUZZ_CHECK(contents <= req.body.size());
}

// A quoted parameter as a browser writes it; the reader takes a backslash
// as keeping the next character, so CR and LF are kept that way too and
// never end the header line.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\' || c == '\r' || c == '\n') out += '\\';
    out += c;
  }
  return out + '"';
}

void read_written(std::string_view input) {
  std::multimap<std::string, std::string> posted;
  while (!input.empty()) {
    const std::size_t name_end = input.find('\0');
    if (name_end == std::string_view::npos) break;
    const std::string_view name = input.substr(0, name_end);
    input.remove_prefix(name_end + 1);
    const std::size_t value_end = input.find('\0');
    posted.emplace(name, input.substr(0, value_end));
    input.remove_prefix(value_end == std::string_view::npos ? input.size() : value_end + 1);
  }
  // The boundary holds no CR, so no value can hold the start of a
  // delimiter that runs on into the one written after it. Of its 65536
  // spellings the values (8 kB at most) cannot hold them all.
  std::string boundary;
  for (unsigned n = 0; boundary.empty(); ++n) {
    char spelling[24];
    std::snprintf(spelling, sizeof spelling, "----brenvik%04x", n);
    boundary = spelling;
    for (const auto& field : posted)
      if (field.second.find(boundary) != std::string::npos) boundary.clear();
  }
  Request req;
  req.method = "POST";
  req.headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);
  for (const auto& [name, value] : posted)
    req.body +=
        "--" + boundary + "\r\nContent-Disposition: form-data; name=" + quoted(name) + "\r\n\r\n" + value + "\r\n";
  req.body += "--" + boundary + "--\r\n";
  FUZZ_CHECK(form_fields(req) == posted);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1)
    read_written(input);
  else
    read_posted(input);
  return 0;
}
