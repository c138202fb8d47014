// Text on its way into a page: escaped for HTML, and made valid UTF-8.
// Script texts, user-record fields and list entries are bytes of the board's
// code page; they are decoded from it (CodePage::decode) before they come here.
#pragma once

#include <string>
#include <string_view>

namespace ventarw::web {

// The text as a page shows it, before any escaping: line breaks of any form
// (CR LF, CR, LF) as LF; other control characters and NUL dropped; a byte
// that is not part of valid UTF-8 (in a host text that quotes a file name,
// say) taken as Latin-1. A box the caller left alone posts this text back
// (with CR LF line breaks).
std::string page_text(std::string_view text);

// For element content and attribute values alike: page_text with & < > " '
// escaped.
std::string html_escape(std::string_view text);

// A text a browser posted: NUL bytes dropped (the module's texts end at one).
std::string posted_text(std::string_view text);

}  // namespace ventarw::web
