// A plain dialog view for the line tests: it draws the dialog's caption as
// a title bar and a line of keys, Enter closes with OK (the dialog as the
// module built it) and Esc with Cancel; message boxes are drawn one at a
// time and a key closes each. It lets the lines be tested on their own;
// the real view replaces it wherever it is built.
#include "emulator/terminal/terminal_view.h"

#include <algorithm>
#include <deque>

namespace ventarw::terminal {

// The last row says which view this is, so that a test can tell.
inline constexpr const char* kPlainViewMark = "plain test view";

struct TerminalView::State {
  Dialog dialog;
  std::string title;
  CodePage page;
  TerminalTraits traits;
  std::deque<ShownMessage> messages;
  bool drawn = false;
  bool escape = false;  // inside an escape sequence
  web::Answers answers;
  std::uint16_t end_code = 0;

  std::string shown(const std::string& bytes) const {
    const std::string utf8 = page.decode(bytes);
    if (traits.charset == Charset::Utf8) return utf8;
    static const CodePage cp437 = CodePage::named("437");
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
      const auto lead = static_cast<unsigned char>(utf8[i]);
      const std::size_t n = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
      try {
        out += cp437.encode(std::string_view(utf8).substr(i, n));
      } catch (const CodePageError&) {
        out += '?';
      }
      i += n;
    }
    return out;
  }
};

TerminalView::TerminalView(Dialog dialog, std::string title, const CodePage& page, TerminalTraits traits)
    : state_(std::make_unique<State>(State{std::move(dialog), std::move(title), page, traits, {}, false, false, {}, 0})) {
  resize(traits.columns, traits.rows);
}
TerminalView::~TerminalView() = default;
TerminalView::TerminalView(TerminalView&&) noexcept = default;
TerminalView& TerminalView::operator=(TerminalView&&) noexcept = default;

void TerminalView::resize(unsigned columns, unsigned rows) {
  state_->traits.columns = std::clamp(columns, 20u, 500u);
  state_->traits.rows = std::clamp(rows, 6u, 300u);
  state_->drawn = false;
}

void TerminalView::show_messages(const std::vector<ShownMessage>& messages) {
  state_->messages.insert(state_->messages.end(), messages.begin(), messages.end());
  state_->drawn = false;
}

ViewResult TerminalView::input(std::string_view bytes) {
  State& s = *state_;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (s.escape) {
      s.escape = !(c >= 0x40 && c <= 0x7e && c != '[');
      continue;
    }
    if (c == 0x1b && i + 1 < bytes.size() && (bytes[i + 1] == '[' || bytes[i + 1] == 'O')) {
      s.escape = true;
      ++i;
      continue;
    }
    if (!s.messages.empty()) {
      s.messages.pop_front();
      s.drawn = false;
      continue;
    }
    if (c == '\r' || c == 0x1b) {
      s.end_code = c == '\r' ? kEndOk : kEndCancel;
      return ViewResult::Closed;
    }
  }
  return ViewResult::None;
}

std::string TerminalView::render() {
  State& s = *state_;
  if (s.drawn) return "";
  s.drawn = true;
  const std::string caption = s.shown(!s.dialog.caption().empty() ? s.dialog.caption() : s.title);
  std::string out = "\x1b[0m\x1b[2J\x1b[H";
  out += (s.traits.colour ? "\x1b[44;97m" : "\x1b[7m") + std::string(" ") + caption + " \x1b[0m\r\n\r\n";
  if (!s.messages.empty())
    out += "[ " + s.shown(s.messages.front().caption) + ": " + s.shown(s.messages.front().text) + " ]  [ OK ]\r\n";
  else
    out += "Enter: OK   Esc: Cancel\r\n";
  out += "\x1b[" + std::to_string(s.traits.rows) + ";1H" + kPlainViewMark + " " + std::to_string(s.traits.columns) +
         "x" + std::to_string(s.traits.rows);
  return out;
}

const web::Answers& TerminalView::answers() const { return state_->answers; }
std::uint16_t TerminalView::end_code() const { return state_->end_code; }

}  // namespace ventarw::terminal
