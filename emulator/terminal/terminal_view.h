// A caller's dialog on a character terminal: the same dialog model the web
// page is drawn from, laid out on character cells (a dialog unit is a
// quarter of a character's width and an eighth of its height), with the
// keys a terminal sends. The view knows nothing of lines or sessions: bytes
// of keys go in, bytes for the screen come out, and when the caller closes
// the dialog it gives the answers and end code the web's form would give.
#pragma once

#include "emulator/core/code_page.h"
#include "emulator/core/dialog.h"
#include "emulator/core/slot.h"
#include "emulator/web/caller_flow.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ventarw::terminal {

// The character set the terminal shows: UTF-8, or code page 437 for the
// terminal programs that ask for it, or ASCII alone (a door's plain caller:
// no line-drawing characters, keys above ASCII read as code page 437).
enum class Charset { Utf8, Cp437, Ascii };

struct TerminalTraits {
  unsigned columns = 80;
  unsigned rows = 24;
  Charset charset = Charset::Utf8;
  bool colour = true;  // ANSI colours; plain text and inverse video without
};

// What a key did.
enum class ViewResult {
  None,    // nothing for the slot: send render()'s bytes
  Closed,  // the caller closed the dialog: answers() and end_code() hold it
};

class TerminalView {
 public:
  // `dialog` is the copy the caller flow hands out; texts in it are bytes of
  // the board's code page `page`.
  TerminalView(Dialog dialog, std::string title, const CodePage& page, TerminalTraits traits);
  ~TerminalView();
  TerminalView(TerminalView&&) noexcept;
  TerminalView& operator=(TerminalView&&) noexcept;

  // The window size changed (NAWS, an SSH window change); sizes are clamped
  // to what a screen can be (at least 20 x 6, at most 500 x 300).
  void resize(unsigned columns, unsigned rows);
  // Message boxes shown meanwhile, drawn over the dialog one after another;
  // a key closes each (its buttons are drawn; Enter presses the first).
  void show_messages(const std::vector<ShownMessage>& messages);
  // A warning of the line's own (the line closes soon) on the status line
  // until the next key.
  void warn(std::u32string text);
  // Bytes the caller typed, in any pieces (an escape sequence may be split);
  // unknown or over-long sequences are dropped.
  ViewResult input(std::string_view bytes);
  // The bytes that bring the caller's screen up to date: everything after a
  // resize or on the first call, otherwise only what changed.
  std::string render();
  // The screen render() draws, as lines of text (UTF-8, trailing blanks
  // dropped): for tests, and for pictures of the dialog.
  std::vector<std::string> screen_lines();
  // After Closed: the answers (texts in the code page; a text the code page
  // cannot hold is refused and the view shows it again instead of closing)
  // and the identifier of the button that closed the dialog.
  const Answers& answers() const;
  std::uint16_t end_code() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ventarw::terminal
