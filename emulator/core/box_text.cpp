// The refusals of box texts. Line breaks are told apart from the other
// controls because a caller meets them most (Enter, a pasted paragraph);
// the page's script gives the same messages as it is typed.
#include "emulator/core/box_text.h"

#include "emulator/core/code_page.h"

namespace ventarw {

namespace {

bool is_line_break(char32_t code) { return code == U'\r' || code == U'\n'; }
bool is_control(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

}  // namespace

bool holds_one_line(const DialogItem& item) { return item.kind == ItemKind::Edit && item.rect.height <= 13; }

std::string character_refusal(char32_t code, bool one_line) {
  if (is_line_break(code)) return one_line ? "a box of one line takes no line break" : "";
  if (!is_control(code)) return "";
  return "the control character " + character_name(code) + " cannot go in a box";
}

std::string text_refusal(std::string_view utf8, bool one_line) {
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8Sequence s = utf8_at(utf8, at);
    if (s.length == 0) {
      ++at;
      continue;
    }
    std::string refusal = character_refusal(s.code, one_line);
    if (!refusal.empty()) return refusal;
    at += s.length;
  }
  return "";
}

}  // namespace ventarw
