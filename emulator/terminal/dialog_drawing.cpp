// Drawing the items in the script's order, so that a panel lies under the
// items after it, as on the page; an open drop-down list is drawn last,
// over whatever is below it.
#include "emulator/terminal/dialog_drawing.h"

#include "emulator/terminal/charset.h"
#include "emulator/web/html.h"

#include <algorithm>

namespace ventarw::terminal {

namespace {

// Glyphs of the dialog's own that a character set may lack. Columns: the
// character set, a drop-down list's mark, a scroll bar's track and thumb.
struct Glyphs {
  Charset charset;
  char32_t drop_down;
  char32_t track;
  char32_t thumb;
  char32_t ellipsis;
};
constexpr Glyphs kGlyphs[] = {
    // clang-format off
    {Charset::Utf8,  U'▼', U'░', U'█', U'…'},
    {Charset::Cp437, U'v', U'░', U'█', U'.'},
    // clang-format on
};

const Glyphs& glyphs_of(Charset charset) {
  for (const Glyphs& row : kGlyphs)
    if (row.charset == charset) return row;
  return kGlyphs[0];
}

// The text alignment of a static item's style (SS_LEFT, SS_CENTER,
// SS_RIGHT). Columns: style bits, share of the free cells put before the text (of 2).
struct Alignment {
  std::uint32_t style;
  int before;
};
constexpr Alignment kAlignments[] = {
    {0, 0},
    {1, 1},
    {2, 2},
};

int free_share(std::uint32_t style) {
  // Only the low two style bits count; the value 3 has no row and falls through to 0, which is
  // left-aligned.
  for (const Alignment& row : kAlignments)
    if (row.style == (style & 0x3)) return row.before;
  return 0;
}

// A row cut to `width` cells, its last one an ellipsis when anything is cut.
std::u32string cut_with_ellipsis(std::u32string_view row, std::size_t width, char32_t ellipsis) {
  if (row.size() <= width) return std::u32string(row);
  if (width == 0) return U"";
  // The ellipsis takes the last cell, so "Password" cut to 5 keeps "Pass" before it, and a width
  // of 1 leaves the ellipsis alone.
  return std::u32string(row.substr(0, width - 1)) + ellipsis;
}

std::u32string decoded(const std::string& bytes, const CodePage& page) {
  std::u32string text = utf8_characters(web::page_text(page.decode(bytes)));
  // A tab becomes a single blank because the drawing code counts one cell per character.
  std::replace(text.begin(), text.end(), U'\t', U' ');
  return text;
}

// What the drawing functions share for one pass. It holds references only, so the state, layout,
// texts and drawing must outlive it; the functions write their result into `out`.
struct Draw {
  const DialogState& state;
  const DialogLayout& layout;
  const DialogTexts& texts;
  const Glyphs& glyphs;
  Drawing& out;

  const DialogItem& item(std::size_t i) const { return state.dialog().items()[i]; }
  // An item's cells on the canvas.
  Box box(std::size_t i) const {
    Box b = layout.boxes[i];
    // Layout boxes are counted from inside the dialog's frame, which takes one column and one row
    // of the canvas.
    b.column += 1;
    b.row += 1;
    return b;
  }
  bool focused(std::size_t i) const {
    const Stop* stop = state.focused();
    if (stop == nullptr) return false;
    // A radio group is one stop, and the state's cursor for it is an index into its members; only
    // the button under that cursor counts as focused.
    if (stop->kind == StopKind::Radio) return stop->members[state.cursor(stop->item)] == i;
    return stop->item == i;
  }
  // The text that names the focused control (of a radio group, the group).
  std::size_t focused_label() const {
    const Stop* stop = state.focused();
    if (stop == nullptr) return kNoLabel;
    // The stop's own label wins; otherwise the first member that has one names the group.
    if (layout.labels[stop->item] != kNoLabel) return layout.labels[stop->item];
    for (const std::size_t member : stop->members)
      if (layout.labels[member] != kNoLabel) return layout.labels[member];
    return kNoLabel;
  }
  // Sets the caret and focus box for the focused item and does nothing for others, so drawing
  // functions may call it unconditionally.
  void mark(std::size_t i, const Box& b, Position caret) {
    if (!focused(i)) return;
    out.caret = caret;
    out.focus = b;
  }
};

void scroll_bar(Draw& d, const Box& b, std::size_t total, std::size_t top) {
  const auto rows = static_cast<std::size_t>(b.height);
  // A list that fits needs no bar, and leaving here also keeps the divisor below from being zero.
  // In a box one cell wide the bar would hide the entries.
  if (total <= rows || b.width < 2) return;
  // Maps the range of `top` onto the bar's rows, rounded to the nearest. With 10 lines in 4 rows,
  // top 0 gives thumb row 0, top 3 gives (9 + 3) / 6 = 2, and the last top, 6, gives (18 + 3) / 6
  // = 3.
  const std::size_t thumb = (top * (rows - 1) + (total - rows) / 2) / (total - rows);
  for (std::size_t r = 0; r < rows; ++r)
    d.out.canvas.put(b.right() - 1, b.row + static_cast<int>(r), r == thumb ? d.glyphs.thumb : d.glyphs.track,
                     Look::Field);
}

// A static text; the one that names the focused control is drawn as the
// caption is, so that the caller sees which question the focus answers, in
// colour and in monochrome alike.
// Its rows are wrapped at its box's width and drawn in `shown`: the box, or
// the part of it a narrow window shows, each row cut with an ellipsis.
void draw_static_in(Draw& d, std::size_t i, const Box& shown) {
  const Box b = d.box(i);
  // Wrapping uses the whole box's width even when less is shown, so a narrow window shortens the
  // rows but does not move words between them.
  const std::vector<std::u32string> rows = wrap_text(d.texts.texts[i], static_cast<std::size_t>(b.width));
  const int share = free_share(d.item(i).style);
  const Look look = i == d.focused_label() ? Look::Title : Look::Dialog;
  for (std::size_t r = 0; r < rows.size() && static_cast<int>(r) < b.height; ++r) {
    const std::u32string row = cut_with_ellipsis(rows[r], static_cast<std::size_t>(shown.width), d.glyphs.ellipsis);
    const int free = shown.width - static_cast<int>(row.size());
    // The share is 0, 1 or 2 halves of the free cells: with 5 free, a centred row starts 2 cells
    // in and a right-aligned one 5.
    d.out.canvas.text(shown.column + std::max(0, free) * share / 2, b.row + static_cast<int>(r), row, look,
                      shown.width);
  }
}

// With the whole box shown no row gets an ellipsis, since wrap_text makes none wider than the box.
void draw_static(Draw& d, std::size_t i) { draw_static_in(d, i, d.box(i)); }

void draw_shade(Draw& d, std::size_t i) {
  const Box b = d.box(i);
  // Only the border is drawn; items later in the script's order are put over it.
  d.out.canvas.frame(b.column, b.row, b.width, b.height, Look::Frame);
}

void draw_edit(Draw& d, std::size_t i) {
  const Box b = d.box(i);
  const Look look = d.focused(i) ? Look::FieldFocus : Look::Field;
  d.out.canvas.fill(b.column, b.row, b.width, b.height, look);
  const EditText* edit = d.state.edit(i);
  if (edit == nullptr) {
    // A box no answer reaches shows the text it was built with.
    const std::vector<std::u32string> rows = wrap_text(d.texts.texts[i], static_cast<std::size_t>(b.width));
    for (std::size_t r = 0; r < rows.size() && static_cast<int>(r) < b.height; ++r)
      d.out.canvas.text(b.column, b.row + static_cast<int>(r), rows[r], look, b.width);
    return;
  }
  const auto width = static_cast<std::size_t>(b.width);
  const std::vector<EditText::Row> rows = edit->rows(width);
  const auto [caret_row, caret_column] = edit->caret_place(width);
  // Only one offset is used: a multi-line box scrolls by rows, a single-line one by columns, and
  // the other stays 0.
  std::size_t first_row = 0, first_column = 0;
  if (edit->multi_line())
    first_row = edit->scroll_to_caret(static_cast<std::size_t>(b.height), caret_row);
  else
    first_column = edit->scroll_to_caret(width, caret_column);
  const std::u32string& text = edit->text();
  for (std::size_t r = first_row; r < rows.size() && r - first_row < static_cast<std::size_t>(b.height); ++r) {
    const EditText::Row& row = rows[r];
    // A row that ends before the first visible column has nothing to show, and the unsigned
    // subtraction below would wrap around for it.
    if (first_column >= row.length) continue;
    const std::u32string_view shown =
        std::u32string_view(text).substr(row.start + first_column, row.length - first_column);
    d.out.canvas.text(b.column, b.row + static_cast<int>(r - first_row), shown, look, b.width);
  }
  // The caret's place is counted in the whole text, so the scroll offsets come off again: caret
  // column 25 with first column 10 lands 15 cells into the box.
  d.mark(i, b,
         Position{static_cast<unsigned>(b.column + static_cast<int>(caret_column - first_column)),
                  static_cast<unsigned>(b.row + static_cast<int>(caret_row - first_row))});
}

// A check box or radio button: its mark, then its label over its lines.
void draw_button_with_mark(Draw& d, std::size_t i, char32_t open, char32_t on, char32_t close) {
  const Box b = d.box(i);
  const DialogItem& item = d.item(i);
  const Look look = d.focused(i) ? Look::FieldFocus : Look::Dialog;
  // The mark with its trailing blank is four cells wide, which is the 4 used for the label below;
  // the caret goes on the second cell, between the brackets.
  const std::u32string mark{open, item.checked ? on : U' ', close, U' '};
  d.out.canvas.text(b.column, b.row, mark, look, b.width);
  // The width is kept at 1 or more because wrap_text returns no rows at all for 0.
  const std::vector<std::u32string> rows =
      wrap_text(d.texts.texts[i], static_cast<std::size_t>(std::max(1, b.width - 4)));
  for (std::size_t r = 0; r < rows.size() && static_cast<int>(r) < b.height; ++r)
    d.out.canvas.text(b.column + 4, b.row + static_cast<int>(r), rows[r], look, std::max(0, b.width - 4));
  d.mark(i, b, Position{static_cast<unsigned>(b.column + 1), static_cast<unsigned>(b.row)});
}

void draw_check(Draw& d, std::size_t i) { draw_button_with_mark(d, i, U'[', U'x', U']'); }
void draw_radio(Draw& d, std::size_t i) { draw_button_with_mark(d, i, U'(', U'*', U')'); }

// Lines of a list from `top`: each entry's text (with its mark in a
// multiple-selection list), chosen entries and the cursor shown.
void draw_entries(Draw& d, const Box& b, const std::vector<std::u32string>& lines, const std::vector<bool>& chosen,
                  std::size_t top, std::optional<std::size_t> cursor, bool marks, Look look) {
  for (int r = 0; r < b.height; ++r) {
    // `chosen` is indexed like `lines` and must be as long. A cursor of nullopt equals no line, so
    // an unfocused list shows its chosen entries only.
    const std::size_t k = top + static_cast<std::size_t>(r);
    if (k >= lines.size()) break;
    // The cursor's look takes precedence over the chosen look; in a list without marks, a chosen
    // entry under the cursor looks like any other entry there.
    const Look line_look = cursor == k ? Look::EntryFocus : chosen[k] ? Look::Entry : look;
    d.out.canvas.fill(b.column, b.row + r, b.width, 1, line_look);
    std::u32string line = marks ? std::u32string{U'[', chosen[k] ? U'x' : U' ', U']', U' '} + lines[k] : lines[k];
    d.out.canvas.text(b.column, b.row + r, line, line_look, b.width);
  }
  // Drawn after the lines because it takes over their last column.
  scroll_bar(d, b, lines.size(), top);
}

void draw_list(Draw& d, std::size_t i) {
  const Box b = d.box(i);
  const DialogItem& item = d.item(i);
  const bool focused = d.focused(i);
  const Look look = focused ? Look::FieldFocus : Look::Field;
  d.out.canvas.fill(b.column, b.row, b.width, b.height, look);
  const std::size_t cursor = d.state.cursor(i);
  draw_entries(d, b, d.texts.entries[i], item.selected(), item.top, focused ? std::optional(cursor) : std::nullopt,
               item.is_multiple(), look);
  // Negative when the cursor lies above the first visible entry. The clamp below keeps the caret
  // inside the box: cursor 9 with top 2 in 4 rows gives 7, held at row 3.
  const int row = static_cast<int>(cursor) - static_cast<int>(item.top);
  // In a multiple-selection list the caret stands one cell in, on the x between the brackets.
  d.mark(i, b,
         Position{static_cast<unsigned>(b.column + (item.is_multiple() ? 1 : 0)),
                  static_cast<unsigned>(b.row + std::clamp(row, 0, b.height - 1))});
}

void draw_combo(Draw& d, std::size_t i) {
  const Box b = d.box(i);
  const DialogItem& item = d.item(i);
  const Look look = d.focused(i) ? Look::FieldFocus : Look::Field;
  d.out.canvas.fill(b.column, b.row, b.width, 1, look);
  // The first chosen entry is shown; with none chosen the field stays blank. Its index also finds
  // the text, so the entries in DialogTexts must keep the item's order.
  const auto chosen = std::find(item.selected().begin(), item.selected().end(), true);
  if (chosen != item.selected().end())
    d.out.canvas.text(b.column, b.row, d.texts.entries[i][static_cast<std::size_t>(chosen - item.selected().begin())],
                      look, b.width - 1);
  d.out.canvas.put(b.right() - 1, b.row, d.glyphs.drop_down, look);
  d.mark(i, b, Position{static_cast<unsigned>(b.column), static_cast<unsigned>(b.row)});
}

// The open list: the empty choice first, then the entries.
void draw_open_combo(Draw& d, std::size_t i) {
  Box b = d.layout.open[i];
  b.column += 1;
  b.row += 1;
  const DialogItem& item = d.item(i);
  std::vector<std::u32string> lines{U""};
  // The empty choice counts as chosen exactly when no entry is. It shifts the entries by one, so
  // cursor 0 is the empty choice and cursor k + 1 is entry k.
  std::vector<bool> chosen{std::find(item.selected().begin(), item.selected().end(), true) == item.selected().end()};
  lines.insert(lines.end(), d.texts.entries[i].begin(), d.texts.entries[i].end());
  chosen.insert(chosen.end(), item.selected().begin(), item.selected().end());
  const std::size_t cursor = d.state.combo_cursor;
  const auto rows = static_cast<std::size_t>(b.height);
  // The scroll position is derived from the cursor alone: in 5 rows, cursor 7 gives top 3 and
  // stands on the last row, while cursors 0 to 4 leave the list unscrolled.
  const std::size_t top = cursor >= rows ? cursor - rows + 1 : 0;
  d.out.canvas.fill(b.column, b.row, b.width, b.height, Look::Field);
  draw_entries(d, b, lines, chosen, top, cursor, false, Look::Field);
  // Replaces the caret and focus that draw_combo may have set for the closed box, which is why the
  // open list has to be drawn after the items.
  d.out.caret =
      Position{static_cast<unsigned>(b.column), static_cast<unsigned>(b.row + static_cast<int>(cursor - top))};
  Box closed = d.box(i);
  // The focus box reaches from the closed field's row to the bottom of the list, at the closed
  // field's width.
  d.out.focus = Box{closed.column, closed.row, closed.width, b.bottom() - closed.row};
}

void draw_button(Draw& d, std::size_t i) {
  const Box b = d.box(i);
  const Look look = d.focused(i) ? Look::ButtonFocus : Look::Button;
  d.out.canvas.fill(b.column, b.row, b.width, 1, look);
  std::u32string label = d.texts.texts[i];
  if (b.width >= 2) {
    d.out.canvas.put(b.column, b.row, U'[', look);
    d.out.canvas.put(b.right() - 1, b.row, U']', look);
  }
  const int inside = std::max(0, b.width - 2);
  // A label longer than the space between the brackets has no free cells: it starts right after
  // the left bracket and is cut at the right one. "OK" in a button 12 wide has 10 - 2 = 8 free and
  // starts 4 cells after the bracket.
  const int free = std::max(0, inside - static_cast<int>(label.size()));
  d.out.canvas.text(b.column + 1 + free / 2, b.row, label, look, inside);
  d.mark(i, b, Position{static_cast<unsigned>(b.column + 1 + free / 2), static_cast<unsigned>(b.row)});
}

// Columns: item kind, how it is drawn.
struct KindDrawer {
  ItemKind kind;
  void (*draw)(Draw&, std::size_t);
};
// draw_dialog looks each item's kind up here; a kind without a row is not drawn, so a new kind
// needs its drawing function added.
constexpr KindDrawer kDrawers[] = {
    // clang-format off
    {ItemKind::Static,   draw_static},
    {ItemKind::Shade,    draw_shade},
    {ItemKind::Edit,     draw_edit},
    {ItemKind::Check,    draw_check},
    {ItemKind::Radio,    draw_radio},
    {ItemKind::ListBox,  draw_list},
    {ItemKind::ComboBox, draw_combo},
    {ItemKind::Button,   draw_button},
    // clang-format on
};

}  // namespace

// Decodes the dialog's texts once for the drawing functions. Both lists are indexed by item
// number, so each item adds one text and one list of entries, even an empty one.
DialogTexts shown_texts(const Dialog& dialog, const std::string& title, const CodePage& page) {
  DialogTexts texts;
  // The dialog's own caption comes first, then the given title, then a fixed word when both are
  // empty.
  const std::string& caption = !dialog.caption().empty() ? dialog.caption() : title;
  texts.caption = caption.empty() ? U"Questionnaire" : decoded(caption, page);
  std::replace(texts.caption.begin(), texts.caption.end(), U'\n', U' ');
  for (const DialogItem& item : dialog.items()) {
    texts.texts.push_back(decoded(item.text, page));
    std::vector<std::u32string> entries;
    for (const std::string& entry : item.entries()) {
      std::u32string line = decoded(entry, page);
      // An entry takes one row of its list, so a line break inside it becomes a blank.
      std::replace(line.begin(), line.end(), U'\n', U' ');
      entries.push_back(std::move(line));
    }
    texts.entries.push_back(std::move(entries));
  }
  // Buttons and marks show their labels on one line.
  for (std::size_t i = 0; i < dialog.items().size(); ++i)
    if (dialog.items()[i].kind == ItemKind::Button)
      std::replace(texts.texts[i].begin(), texts.texts[i].end(), U'\n', U' ');
  return texts;
}

std::vector<std::u32string> wrap_text(std::u32string_view text, std::size_t width) {
  std::vector<std::u32string> rows;
  // With no width the loop below would cut nothing off and never end.
  if (width == 0) return rows;
  std::size_t start = 0;
  for (;;) {
    const std::size_t line_end = std::min(text.find(U'\n', start), text.size());
    std::u32string_view line = text.substr(start, line_end - start);
    // The body runs at least once, so an empty line still gives one empty row; so does empty text,
    // and a line break at the very end adds one.
    do {
      if (line.size() <= width) {
        rows.emplace_back(line);
        break;
      }
      // Break after the last blank that leaves the row within the width,
      // else (a word longer than the row) at the width.
      std::size_t cut = line.rfind(U' ', width);
      std::size_t next = cut + 1;
      // A blank at position 0 would give an empty row, so it is treated like no blank at all. In
      // this case nothing is dropped: the next row starts right at the cut.
      if (cut == std::u32string_view::npos || cut == 0) cut = next = width;
      rows.emplace_back(line.substr(0, cut));
      line.remove_prefix(next);
    } while (!line.empty());
    if (line_end == text.size()) break;
    start = line_end + 1;
  }
  return rows;
}

Drawing draw_dialog(const DialogState& state, const DialogLayout& layout, const DialogTexts& texts, Charset charset) {
  Drawing out;
  // The frame adds a cell on each side, matching the shift in Draw::box.
  const int width = layout.columns + 2, height = layout.rows + 2;
  out.canvas = Grid(static_cast<unsigned>(width), static_cast<unsigned>(height), Look::Dialog);
  out.canvas.frame(0, 0, width, height, Look::Frame);
  // The title covers the frame's top row, so it must follow the frame.
  out.canvas.fill(0, 0, width, 1, Look::Title);
  const int free = std::max(0, width - static_cast<int>(texts.caption.size()));
  out.canvas.text(free / 2, 0, texts.caption, Look::Title, width);
  Draw d{state, layout, texts, glyphs_of(charset), out};
  const auto& items = state.dialog().items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    // A box of width 0 marks an item with no place in the layout.
    if (layout.boxes[i].width == 0) continue;
    for (const KindDrawer& row : kDrawers)
      if (row.kind == items[i].kind) row.draw(d, i);
  }
  if (state.open_combo) draw_open_combo(d, *state.open_combo);
  return out;
}

// Redraws, in a finished drawing, the static texts that the window's edge cuts through. `first`
// and `columns` are canvas columns, and the state, layout and texts should be those the drawing
// was made from, as the boxes and the focused label are worked out again.
void fit_texts_to_view(Drawing& drawing, const DialogState& state, const DialogLayout& layout, const DialogTexts& texts,
                       Charset charset, int first, int columns) {
  Draw d{state, layout, texts, glyphs_of(charset), drawing};
  const int last = first + columns;
  const auto& items = state.dialog().items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].kind != ItemKind::Static || layout.boxes[i].width == 0) continue;
    const Box b = d.box(i);
    // The part of the box inside the window: a box over columns 10 to 49 in a window of 40 columns
    // from 0 gives 10 up to 40, so 30 cells.
    const int from = std::max(b.column, first), to = std::min(b.right(), last);
    // A text wholly in view is already right, and one wholly outside has nothing to redraw.
    if ((b.column >= first && b.right() <= last) || to <= from) continue;
    const Box shown{from, b.row, to - from, b.height};
    // Clears the rows drawn at full width first; a shorter or newly aligned row would leave
    // remains of them.
    drawing.canvas.fill(shown.column, shown.row, shown.width, shown.height, Look::Dialog);
    draw_static_in(d, i, shown);
  }
}

Grid title_bar(std::u32string_view caption, int width, Charset charset) {
  // The grid keeps at least one column even for a width of 0 or less, while the caption is then
  // cut to nothing.
  Grid bar(static_cast<unsigned>(std::max(1, width)), 1, Look::Title);
  const std::u32string shown =
      cut_with_ellipsis(caption, static_cast<std::size_t>(std::max(0, width)), glyphs_of(charset).ellipsis);
  bar.text((width - static_cast<int>(shown.size())) / 2, 0, shown, Look::Title, width);
  return bar;
}

std::u32string fit_items(std::u32string_view line, std::size_t width) {
  if (line.size() <= width) return std::u32string(line);
  // Items are separated by two blanks, and the cut falls at the last such gap that starts within
  // the width, so no item is shown in part: "F1 Help  F2 Save  F3 Quit" at width 15 leaves "F1
  // Help". When even the first item is too long, it is cut at the width.
  const std::size_t cut = line.rfind(U"  ", width);
  return std::u32string(line.substr(0, cut == std::u32string_view::npos || cut == 0 ? width : cut));
}

}  // namespace ventarw::terminal
