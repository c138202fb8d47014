// The view: the dialog drawn on the caller's screen with a status line under
// it, boxes over it while a message or the question before Cancel waits,
// and the keys that mean the same on every control. Closing reads the
// caller's choices as the web's form reads a posted page, so that the
// answers are the browser's for the same choices.
#include "emulator/terminal/terminal_view.h"

#include "emulator/core/dialog_answers.h"
#include "emulator/terminal/charset.h"
#include "emulator/terminal/dialog_drawing.h"
#include "emulator/terminal/dialog_keys.h"
#include "emulator/terminal/dialog_layout.h"
#include "emulator/terminal/dialog_state.h"
#include "emulator/terminal/key_decoder.h"
#include "emulator/terminal/message_box.h"
#include "emulator/terminal/screen.h"
#include "emulator/web/html.h"

#include <algorithm>
#include <cctype>
#include <deque>

namespace ventarw::terminal {

namespace {

// The sizes a screen is taken to have. Columns: least, most.
constexpr unsigned kColumns[2] = {20, 500};
constexpr unsigned kRows[2] = {6, 300};

// The status line's help. Columns: situation, text.
enum class Situation { Dialog, Scrolled, Lines, Open, Box };
struct Help {
  Situation situation;
  const char32_t* text;
};
constexpr Help kHelp[] = {
    // clang-format off
    {Situation::Dialog,   U" Tab: next item  Space: choose  Enter: OK  Esc: cancel"},
    {Situation::Scrolled, U" Tab: next item  Space: choose  Enter: OK  Esc: cancel  PgUp/PgDn: scroll"},
    {Situation::Lines,    U" Enter: new line  Tab: next item  Esc: cancel"},
    {Situation::Open,     U" Up/Down: move  Enter or Space: choose  Esc: close the list"},
    {Situation::Box,      U" Enter: close this box"},
    // clang-format on
};

const char32_t* help_for(Situation situation) {
  for (const Help& row : kHelp)
    if (row.situation == situation) return row.text;
  return kHelp[0].text;
}

unsigned clamp_size(unsigned value, const unsigned (&range)[2]) { return std::clamp(value, range[0], range[1]); }

ModalBox cancel_question() { return ModalBox{U"Cancel", U"Cancel the questionnaire?", {U"Yes", U"No"}, 1}; }

}  // namespace

struct TerminalView::State {
  State(Dialog dialog, const std::string& title, const CodePage& code_page, TerminalTraits terminal)
      : page(code_page),
        traits(terminal),
        texts(shown_texts(dialog, title, code_page)),
        layout(lay_out(dialog)),
        dialog_state(std::move(dialog), code_page),
        repertoire(code_page),
        decoder(terminal.charset),
        renderer(terminal.charset, terminal.colour) {
    traits.columns = clamp_size(traits.columns, kColumns);
    traits.rows = clamp_size(traits.rows, kRows);
  }

  void key(const Key& key);
  void press(std::uint16_t end_code);
  void scroll_page(bool down);
  Grid compose();

  CodePage page;
  TerminalTraits traits;
  DialogTexts texts;
  DialogLayout layout;
  DialogState dialog_state;
  Repertoire repertoire;
  KeyDecoder decoder;
  Renderer renderer;
  std::vector<Key> keys;

  std::deque<ModalBox> messages;
  std::optional<ModalBox> question;  // Cancel the questionnaire?
  std::u32string status;             // what was refused, until the next key
  std::u32string notice;             // the line's own warning, until the next key
  bool follow_focus = true;          // the page keys scrolled away from the focus
  int scroll_row = 0, scroll_column = 0;
  int view_rows = 0;  // rows of the dialog shown at the last compose

  bool closed = false;
  Answers answers;
  std::uint16_t end_code = 0;
  std::optional<Position> cursor;
};

void TerminalView::State::press(std::uint16_t code) {
  // As the web's form: the choices read into answers, a text the code page
  // cannot hold keeps the dialog open (but not Cancel, which reads nothing
  // of it), and answers that do not fit the dialog close nothing.
  const Dialog& dialog = dialog_state.dialog();
  std::optional<DialogState::Refusal> refused;
  Answers read;
  try {
    read = dialog_state.answers(page, refused);
    Dialog check = dialog;
    for (const auto& [item, value] : read) apply_answer(check, item, value, page);
  } catch (const std::exception& e) {
    status = utf8_characters(std::string("The answers do not fit the dialog: ") + e.what());
    return;
  }
  std::optional<std::size_t> wrong;
  if (refused) {
    wrong = refused->item;
    std::string message = std::move(refused->message);
    message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
    status = utf8_characters(message);
  } else if (code != kEndCancel) {
    // A text the module set may be longer than its box takes; once changed,
    // it is typed text and must fit, as the page holds OK until it does.
    for (std::size_t s = 0; s < dialog_state.stops().size() && !wrong; ++s) {
      const Stop& stop = dialog_state.stops()[s];
      const EditText* edit = dialog_state.edit(stop.item);
      if (edit == nullptr || !edit->changed() || edit->units() <= edit->limit()) continue;
      wrong = stop.item;
      status = utf8_characters("This box takes " + std::to_string(edit->limit()) + " characters: take out " +
                               std::to_string(edit->units() - edit->limit()) + " more, or put the text back as it was");
    }
  }
  if (wrong && code != kEndCancel) {
    for (std::size_t s = 0; s < dialog_state.stops().size(); ++s)
      if (dialog_state.stops()[s].item == *wrong) dialog_state.set_focus(s);
    return;
  }
  status.clear();
  closed = true;
  answers = std::move(read);
  end_code = code;
}

void TerminalView::State::scroll_page(bool down) {
  const int step = std::max(1, view_rows - 1);
  scroll_row += down ? step : -step;
  follow_focus = false;
}

void TerminalView::State::key(const Key& key) {
  if (!messages.empty()) {
    messages.pop_front();
    return;
  }
  if (question) {
    ModalBox& box = *question;
    const bool character = key.code == KeyCode::Character;
    const char32_t c = character ? key.character : 0;
    if (key.code == KeyCode::Left || key.code == KeyCode::Right || key.code == KeyCode::Tab ||
        key.code == KeyCode::BackTab || key.code == KeyCode::Up || key.code == KeyCode::Down) {
      box.chosen = 1 - box.chosen;
    } else if (c == U'y' || c == U'Y' || ((key.code == KeyCode::Enter || c == U' ') && box.chosen == 0)) {
      question.reset();
      press(kEndCancel);
    } else if (c == U'n' || c == U'N' || key.code == KeyCode::Enter || c == U' ' || key.code == KeyCode::Escape ||
               key.code == KeyCode::Interrupt) {
      question.reset();
    }
    return;
  }
  status.clear();
  follow_focus = true;
  const Reaction reaction = act(dialog_state, layout, repertoire, key);
  if (!reaction.refusal.empty()) status = utf8_characters(reaction.refusal);
  if (reaction.press) return press(*reaction.press);
  if (reaction.handled) return;
  switch (key.code) {
    case KeyCode::Tab:
      return dialog_state.tab(true);
    case KeyCode::BackTab:
      return dialog_state.tab(false);
    case KeyCode::Escape:
    case KeyCode::Interrupt:
      question = cancel_question();
      return;
    case KeyCode::PageUp:
      return scroll_page(false);
    case KeyCode::PageDown:
      return scroll_page(true);
    case KeyCode::Enter: {
      // Enter is the OK button's, whichever the script made first; a dialog
      // without one closes on no key but its own buttons.
      const DialogItem* ok = dialog_state.dialog().find(kEndOk);
      if (ok != nullptr && ok->kind == ItemKind::Button) press(kEndOk);
      return;
    }
    default:
      return;
  }
}

Grid TerminalView::State::compose() {
  const auto columns = static_cast<int>(traits.columns), rows = static_cast<int>(traits.rows);
  Grid screen(traits.columns, traits.rows, Look::Screen);
  Drawing drawing = draw_dialog(dialog_state, layout, texts, traits.charset);
  const int width = static_cast<int>(drawing.canvas.columns()), height = static_cast<int>(drawing.canvas.rows());
  view_rows = rows - 1;
  // Sideways: centred when it fits, else clipped with the focus in view.
  int left = 0;
  if (width <= columns) {
    left = (columns - width) / 2;
    scroll_column = 0;
  } else {
    const Box& f = drawing.focus;
    if (f.right() > scroll_column + columns) scroll_column = f.right() - columns;
    if (f.column < scroll_column) scroll_column = f.column;
    if (drawing.caret && static_cast<int>(drawing.caret->column) >= scroll_column + columns)
      scroll_column = static_cast<int>(drawing.caret->column) - columns + 1;
    scroll_column = std::clamp(scroll_column, 0, width - columns);
    fit_texts_to_view(drawing, dialog_state, layout, texts, traits.charset, scroll_column, columns);
  }
  // Up and down: centred when it fits, else scrolled by the page keys or
  // to the focus, the caption shown when the focus is near the top.
  int top = 0;
  if (height <= view_rows) {
    top = (view_rows - height) / 2;
    scroll_row = 0;
  } else {
    if (follow_focus) {
      const Box& f = drawing.focus;
      if (f.bottom() > scroll_row + view_rows) scroll_row = f.bottom() - view_rows;
      if (f.row <= scroll_row) scroll_row = f.row - 1;  // below the caption, which stays on the top row
      if (f.bottom() <= view_rows) scroll_row = 0;
    }
    scroll_row = std::clamp(scroll_row, 0, height - view_rows);
  }
  Grid view(traits.columns, static_cast<unsigned>(view_rows), Look::Screen);
  view.paste(drawing.canvas, left - scroll_column, top, scroll_row);
  // The caption keeps the top row of the dialog's part of the window.
  const int bar_left = std::max(0, left - scroll_column);
  const int bar_width = std::min(columns, left - scroll_column + width) - bar_left;
  if (scroll_row > 0 || width > columns) view.paste(title_bar(texts.caption, bar_width, traits.charset), bar_left, top);
  screen.paste(view, 0, 0);
  cursor.reset();
  if (drawing.caret) {
    const int column = static_cast<int>(drawing.caret->column) + left - scroll_column;
    const int row = static_cast<int>(drawing.caret->row) + top - scroll_row;
    if (column >= 0 && column < columns && row >= (scroll_row > 0 ? 1 : 0) && row < view_rows)
      cursor = Position{static_cast<unsigned>(column), static_cast<unsigned>(row)};
  }
  // The status line: what was refused, else the line's warning, else the keys.
  const Stop* stop = dialog_state.focused();
  const EditText* edit = stop != nullptr ? dialog_state.edit(stop->item) : nullptr;
  const Situation situation = !messages.empty() || question ? Situation::Box
                              : dialog_state.open_combo     ? Situation::Open
                              : edit && edit->multi_line()  ? Situation::Lines
                              : height > view_rows          ? Situation::Scrolled
                                                            : Situation::Dialog;
  const std::u32string& alert = status.empty() ? notice : status;
  screen.fill(0, rows - 1, columns, 1, alert.empty() ? Look::Status : Look::Alert);
  // The keys' help is cut between its items, never within a word.
  screen.text(0, rows - 1,
              alert.empty() ? fit_items(help_for(situation), static_cast<std::size_t>(columns - 1)) : U" " + alert,
              alert.empty() ? Look::Status : Look::Alert, columns - 1);
  if (!messages.empty())
    cursor = draw_modal(screen, static_cast<unsigned>(view_rows), messages.front());
  else if (question)
    cursor = draw_modal(screen, static_cast<unsigned>(view_rows), *question);
  return screen;
}

TerminalView::TerminalView(Dialog dialog, std::string title, const CodePage& page, TerminalTraits traits)
    : state_(std::make_unique<State>(std::move(dialog), title, page, traits)) {}
TerminalView::~TerminalView() = default;
TerminalView::TerminalView(TerminalView&&) noexcept = default;
TerminalView& TerminalView::operator=(TerminalView&&) noexcept = default;

void TerminalView::resize(unsigned columns, unsigned rows) {
  State& s = *state_;
  s.traits.columns = clamp_size(columns, kColumns);
  s.traits.rows = clamp_size(rows, kRows);
  s.renderer.invalidate();
}

void TerminalView::show_messages(const std::vector<ShownMessage>& messages) {
  for (const ShownMessage& message : messages) {
    ModalBox box;
    box.caption = utf8_characters(web::page_text(state_->page.decode(message.caption)));
    box.text = utf8_characters(web::page_text(state_->page.decode(message.text)));
    std::replace(box.caption.begin(), box.caption.end(), U'\n', U' ');
    box.buttons = message_buttons(message.type);
    state_->messages.push_back(std::move(box));
  }
}

void TerminalView::warn(std::u32string text) { state_->notice = std::move(text); }

ViewResult TerminalView::input(std::string_view bytes) {
  State& s = *state_;
  if (!bytes.empty()) s.notice.clear();
  // In slices, so that a flood of keys holds no more than a slice of them.
  constexpr std::size_t kSlice = 1024;
  for (std::size_t at = 0; at < bytes.size() && !s.closed; at += kSlice) {
    s.keys.clear();
    s.decoder.feed(bytes.substr(at, kSlice), s.keys, at + kSlice >= bytes.size());
    for (const Key& key : s.keys) {
      s.key(key);
      if (s.closed) break;
    }
  }
  return s.closed ? ViewResult::Closed : ViewResult::None;
}

std::string TerminalView::render() {
  State& s = *state_;
  const Grid screen = s.compose();
  return s.renderer.render(screen, s.cursor);
}

std::vector<std::string> TerminalView::screen_lines() { return state_->compose().lines(); }

const Answers& TerminalView::answers() const { return state_->answers; }
std::uint16_t TerminalView::end_code() const { return state_->end_code; }

}  // namespace ventarw::terminal
