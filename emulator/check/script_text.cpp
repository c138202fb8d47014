// Reading scripts for the checker through the module's DosTextReader and
// field extractor, so that the checker sees exactly the lines and fields
// the dialog builder and the answer writer see.
#include "emulator/check/script_text.h"

#include "platform/dos_text.h"
#include "questionnaire/command_fields.h"
#include "questionnaire/line_fields.h"

namespace ventarw::check {

std::string ScriptLine::field(int n, std::size_t capacity) const {
  std::string out(capacity + 1, '\0');
  extract_field(text.c_str(), out.data(), static_cast<std::int16_t>(n), capacity);
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

int ScriptLine::field_count() const {
  int count = 0;
  bool pending = false, skip_comma = false;
  for (std::size_t x = 0; x < text.size(); ++x) {
    if (text[x] == '"') {
      x = text.find('"', x + 1);
      ++count;
      pending = false;
      skip_comma = true;
      if (x == std::string::npos) break;
    } else if (text[x] == ',') {
      if (!skip_comma) ++count;
      skip_comma = false;
      pending = false;
    } else {
      pending = true;
    }
  }
  return count + (pending ? 1 : 0);
}

std::string ScriptLine::code() const { return upper(field(1, command_code_capacity())); }

std::string ScriptLine::full_field(int n) const { return field(n, script_line_capacity()); }

std::optional<std::vector<ScriptLine>> read_script(const std::string& dos_name) {
  DosTextReader reader;
  if (!reader.open(dos_name.c_str())) return std::nullopt;
  std::vector<ScriptLine> lines;
  const std::size_t limit = script_line_capacity() + 1;  // the reader's limit counts the zero
  std::vector<char> buffer(limit);
  unsigned number = 0;
  bool previous_full = false;  // the last piece filled the reader's limit
  while (reader.read_line(buffer.data(), buffer.size())) {
    ScriptLine line;
    line.text = buffer.data();
    // A piece after a full one belongs to the same physical line; when it is
    // empty it was only that line's line feed.
    if (previous_full) {
      if (line.text.empty()) {
        previous_full = false;
        continue;
      }
      line.number = number;
      line.continued = true;
      if (!line.text.empty()) lines.back().overlong = true;
    } else {
      line.number = ++number;
    }
    previous_full = line.text.size() == limit - 1;
    lines.push_back(std::move(line));
  }
  return lines;
}

std::int16_t number_of(const std::string& text) { return field_number(text.c_str()); }

std::string upper(std::string text) {
  upper_ascii(text.data());
  return text;
}

}  // namespace ventarw::check
