// The code page check: a script's bytes are shown to callers as text of the
// board's code page (CODEPAGE), so a byte that is none of its characters
// shows as U+FFFD, and a file saved as UTF-8 under a single-byte code page
// shows every accented letter as two wrong ones ("é" as "Ã©").
#include "emulator/check/encoding_check.h"

#include <cstdio>

namespace ventarw::check {

namespace {

std::string hex_bytes(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
    out += (out.empty() ? "" : " ") + std::string(byte);
  }
  return out;
}

// The first run of bytes from 128 up in `text`: the place and length of what
// a reader would take for one word's letters.
std::pair<std::size_t, std::size_t> first_high_run(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
  std::size_t end = at;
  while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) ++end;
  return {at, end - at};
}

}  // namespace

void check_encoding(Context& context, const std::string& file, const ScriptLine& line) {
  const CodePage& page = context.options().code_page;
  // A byte-order mark is reported with the file's bytes, not as text.
  const std::size_t skipped = line.number == 1 && line.text.rfind(kByteOrderMark, 0) == 0 ? kByteOrderMark.size() : 0;
  const std::string text = line.text.substr(skipped);
  if (const std::optional<std::size_t> bad = page.first_invalid(text)) {
    context.report(file, line.number, Severity::Warning,
                   "byte 0x" + hex_bytes(text.substr(*bad, 1)) + " at column " + std::to_string(skipped + *bad + 1) +
                       " is not text of " + page.title() + " (the CODEPAGE setting): a caller sees U+FFFD",
                   "code-page");
    return;
  }
  const CodePage utf8 = CodePage::named("UTF-8");
  if (!page.single_byte() || utf8.first_invalid(text)) return;
  const auto [at, length] = first_high_run(text);
  if (length < 2) return;  // a lone high byte is no UTF-8 sequence
  const std::string bytes = text.substr(at, length);
  context.report(file, line.number, Severity::Warning,
                 "the line looks like UTF-8: the bytes " + hex_bytes(bytes) + " read as \"" + utf8.decode(bytes) +
                     "\" in UTF-8 but show as \"" + page.decode(bytes) + "\" in " + page.title() +
                     "; save the file in " + page.title() + ", or set CODEPAGE to UTF-8",
                 "utf-8-text");
}

void check_encoding(Context& context, const std::string& file, const std::vector<ScriptLine>& lines) {
  // Nothing is kept while muted, so the file is left for the next unmuted read.
  if (context.muted || !context.encoding_checked.insert(file).second) return;
  for (const ScriptLine& line : lines) check_encoding(context, file, line);
}

}  // namespace ventarw::check
