// Rendering dialog items as HTML. The static text that names an edit box or
// a list (control_labels.h) becomes its label (placed before it in the page,
// so the two stay together when the items flow one under another), and one
// that names a radio group or a multiple-selection list its legend; group
// markers and empty texts show nothing. Every text of the module is decoded
// from the code page on its way into the page.
#include "emulator/web/dialog_page.h"

#include "emulator/core/box_text.h"
#include "emulator/core/control_labels.h"
#include "emulator/core/dialog_answers.h"
#include "emulator/web/dialog_form.h"
#include "emulator/web/html.h"

#include <algorithm>
#include <vector>

namespace ventarw::web {

namespace {

// What a static text is to the controls after it.
enum class Role { Plain, Label, Legend };

constexpr std::size_t kNone = kNoLabel;

struct Render {
  const Dialog& dialog;
  const CodePage& page;
  const RefusedTexts& refused;
  std::vector<Role> roles;            // per item
  std::vector<std::size_t> label_of;  // per control item: the static that labels it, or kNone
  std::size_t focus = kNone;          // the first field: focused when the page opens
  std::string html;

  // A text of the module, as element content.
  std::string shown(const std::string& bytes) const { return html_escape(page.decode(bytes)); }
};

// Dialog units: an entry of a list.
constexpr unsigned kEntryHeight = 8;
// Dialog units a note under an edit box takes, and the width it has at least.
constexpr std::uint16_t kNoteHeight = 10;
constexpr std::uint16_t kNoteWidth = 120;

std::string attribute(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + html_escape(value) + "\"";
}

std::string place(const Rect& r, const std::string& more = "") {
  return attribute("style", "--x:" + std::to_string(r.x) + ";--y:" + std::to_string(r.y) +
                                ";--w:" + std::to_string(r.width) + ";--h:" + std::to_string(r.height) + more);
}

std::string element_id(std::size_t index) { return "c" + std::to_string(index); }

// The text of the alignment styles. Columns: SS_ style value, CSS class.
struct Alignment {
  std::uint32_t style;
  const char* css;
};
constexpr Alignment kAlignments[] = {
    {0, "left"},
    {1, "center"},
    {2, "right"},
};

const char* alignment_of(std::uint32_t style) {
  for (const Alignment& row : kAlignments)
    if (row.style == (style & 0x3)) return row.css;
  return "left";
}

bool first_radio_of_group(const Dialog& dialog, std::size_t index) {
  const std::size_t first = dialog.group_of(index).first;
  for (std::size_t i = first; i < index; ++i)
    if (dialog.items()[i].kind == ItemKind::Radio) return false;
  return true;
}

// The controls a static text can name, and what it becomes for them.
// Columns: kind, multiple selection, what the text becomes.
struct Labelled {
  ItemKind kind;
  bool multiple;
  Role role;
};
constexpr Labelled kLabelled[] = {
    // clang-format off
    {ItemKind::Edit,     false, Role::Label},
    {ItemKind::ListBox,  false, Role::Label},
    {ItemKind::ListBox,  true,  Role::Legend},
    {ItemKind::ComboBox, false, Role::Label},
    {ItemKind::Radio,    false, Role::Legend},  // the first button of a group names the group
    // clang-format on
};

const Labelled* labelled_as(const DialogItem& item) {
  for (const Labelled& row : kLabelled)
    if (row.kind == item.kind && row.multiple == item.is_multiple()) return &row;
  return nullptr;
}

// The texts that name controls (control_labels.h: the rule every front end
// shares) become their labels and legends.
void assign_roles(Render& r) {
  const auto& items = r.dialog.items();
  r.roles.assign(items.size(), Role::Plain);
  r.label_of = control_labels(r.dialog);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::size_t s = r.label_of[i];
    const Labelled* labelled = labelled_as(items[i]);
    if (s == kNoLabel || labelled == nullptr) continue;
    r.roles[s] = labelled->role;
  }
}

// The first control a caller can answer, in the script's order (for a radio
// group, its checked button): the page opens with it focused.
void find_focus(Render& r) {
  const auto& items = r.dialog.items();
  for (std::size_t i = 0; i < items.size() && r.focus == kNone; ++i) {
    if (labelled_as(items[i]) == nullptr && items[i].kind != ItemKind::Check) continue;
    if (!answerable(r.dialog, i)) continue;
    r.focus = i;
    if (items[i].kind != ItemKind::Radio) continue;
    const std::size_t last = r.dialog.group_of(i).second;
    for (std::size_t k = i; k < last; ++k)
      if (items[k].kind == ItemKind::Radio && items[k].checked && answerable(r.dialog, k)) r.focus = k;
  }
}

// The accessible name of a control without a static text to name it.
std::string item_name(const Render& r, std::size_t index) {
  return "Item " + std::to_string(static_cast<int>(r.dialog.items()[index].id) - 1000);
}
std::string unnamed(const Render& r, std::size_t index) {
  if (r.label_of[index] != kNone) return "";
  return attribute("aria-label", item_name(r, index));
}

// The item number shows in the page for script authors (and tests) to find
// a control by; a control no answer can reach is shown disabled.
std::string item_attributes(const Render& r, std::size_t index) {
  const DialogItem& item = r.dialog.items()[index];
  return attribute("data-item", std::to_string(static_cast<int>(item.id) - 1000)) +
         (answerable(r.dialog, index) ? "" : " disabled") + (r.focus == index ? " autofocus" : "");
}

std::string static_classes(const DialogItem& item) { return std::string("item static ") + alignment_of(item.style); }

// A control's label goes right before the control, wherever its text stands
// in the script.
void render_label(Render& r, std::size_t control) {
  const std::size_t s = r.label_of[control];
  if (s == kNone || r.roles[s] != Role::Label) return;
  const DialogItem& item = r.dialog.items()[s];
  r.html += "<label" + attribute("class", static_classes(item)) + attribute("for", element_id(control)) +
            place(item.rect) + ">" + r.shown(item.text) + "</label>\n";
}

void render_legend(Render& r, std::size_t control, const std::string& otherwise) {
  if (const std::size_t s = r.label_of[control]; s != kNone) {
    const DialogItem& item = r.dialog.items()[s];
    r.html += "<legend" + attribute("class", static_classes(item)) + place(item.rect) + ">" + r.shown(item.text) +
              "</legend>";
  } else {
    r.html += "<legend class=\"unseen\">" + html_escape(otherwise) + "</legend>";
  }
}

void render_static(Render& r, std::size_t index) {
  const DialogItem& item = r.dialog.items()[index];
  if (item.text.empty() || r.roles[index] != Role::Plain) return;
  r.html +=
      "<div" + attribute("class", static_classes(item)) + place(item.rect) + ">" + r.shown(item.text) + "</div>\n";
}

void render_shade(Render& r, std::size_t index) {
  r.html += "<div class=\"item shade\" aria-hidden=\"true\"" + place(r.dialog.items()[index].rect) + "></div>\n";
}

// Cancel closes whatever a box holds: nothing of the form is used then.
void render_button(Render& r, std::size_t index) {
  const DialogItem& item = r.dialog.items()[index];
  r.html += "<button type=\"submit\" class=\"item button\"" + attribute("name", kCloseField) +
            attribute("value", std::to_string(item.id)) + (item.id == kEndCancel ? " formnovalidate" : "") +
            place(item.rect) + ">" + r.shown(item.text) + "</button>\n";
}

// Lines an edit box shows: its height is 13 units for one line, 11 a line
// for more (as the module sizes it).
std::size_t edit_lines(const DialogItem& item) {
  return item.rect.height <= 13 ? 1 : std::max<std::size_t>(1, item.rect.height / 11);
}

// Where the note of an edit box goes: under the box, or above it when the
// dialog ends below it; as wide as the box, or wider up to the dialog's edge.
Rect note_place(const Dialog& dialog, const Rect& box) {
  const unsigned width = dialog.rect().width, height = dialog.rect().height;
  const unsigned room = width > box.x ? width - box.x : 0;
  const unsigned wide = std::max<unsigned>(box.width, std::min<unsigned>(kNoteWidth, room));
  const unsigned below = unsigned{box.y} + box.height;
  const unsigned y = below + kNoteHeight <= height ? below : box.y >= kNoteHeight ? box.y - kNoteHeight : 0;
  return Rect{box.x, static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(wide), kNoteHeight};
}

const RefusedText* refused_at(const Render& r, std::size_t index) {
  for (const RefusedText& text : r.refused)
    if (text.index == index) return &text;
  return nullptr;
}

// An edit box, and the note the page's script or a refusal fills: a text the
// code page cannot hold, or one changed and longer than the box takes, shows
// as typed, with the message beside it.
void render_edit(Render& r, std::size_t index) {
  const DialogItem& item = r.dialog.items()[index];
  const std::string limit = std::to_string(item.limit);
  const std::string note = element_id(index) + "-note";
  const RefusedText* refused = refused_at(r, index);
  render_label(r, index);
  const std::string common = attribute("id", element_id(index)) + attribute("name", control_field(index)) +
                             attribute("maxlength", limit) + attribute("data-limit", limit) +
                             attribute("aria-describedby", note) + (refused ? " aria-invalid=\"true\"" : "") +
                             " spellcheck=\"false\"" + unnamed(r, index) + item_attributes(r, index) + place(item.rect);
  const std::string text = refused ? html_escape(refused->typed) : r.shown(item.text);
  if (holds_one_line(item)) {
    // A box of one line is a field of one line: Enter closes the dialog
    // with OK, and it holds no line break, as the host's does not.
    r.html += "<input type=\"text\" class=\"item edit\"" + common + " value=\"" + text + "\">\n";
  } else {
    // The line feed after the tag is the one the HTML parser drops, so that
    // a text starting with a line break keeps it.
    r.html += "<textarea class=\"item edit\"" + common + attribute("rows", std::to_string(edit_lines(item))) + ">\n" +
              text + "</textarea>\n";
  }
  r.html += "<p class=\"item note\"" + attribute("id", note) + " aria-live=\"polite\"" + (refused ? "" : " hidden") +
            place(note_place(r.dialog, item.rect)) + ">" + (refused ? html_escape(refused->message) : "") + "</p>\n";
}

void render_check(Render& r, std::size_t index) {
  const DialogItem& item = r.dialog.items()[index];
  r.html += "<label class=\"item check\"" + place(item.rect) + "><input type=\"checkbox\"" +
            attribute("id", element_id(index)) + attribute("name", control_field(index)) + " value=\"1\"" +
            (item.checked ? " checked" : "") + item_attributes(r, index) + "><span>" + r.shown(item.text) +
            "</span></label>\n";
}

void render_radio_button(Render& r, std::size_t index, std::size_t first) {
  const DialogItem& item = r.dialog.items()[index];
  r.html += "<label class=\"item radio\"" + place(item.rect) + "><input type=\"radio\"" +
            attribute("id", element_id(index)) + attribute("name", group_field(first)) +
            attribute("value", std::to_string(index)) + (item.checked ? " checked" : "") + item_attributes(r, index) +
            "><span>" + r.shown(item.text) + "</span></label>\n";
}

// A radio group is one fieldset holding all of its buttons, drawn where the
// group's first button stands; its legend is the static text that names it.
void render_radio(Render& r, std::size_t index) {
  if (!first_radio_of_group(r.dialog, index)) return;
  const auto [first, last] = r.dialog.group_of(index);
  const auto& items = r.dialog.items();
  r.html += "<fieldset class=\"group\">";
  render_legend(r, index, "Choose one");
  r.html += "\n";
  for (std::size_t i = index; i < last; ++i)
    if (items[i].kind == ItemKind::Radio) render_radio_button(r, i, first);
  r.html += "</fieldset>\n";
}

// Entries a list box shows whole: its height less its border, in entries,
// as the host's list boxes keep a height of whole entries; two at least.
std::size_t list_rows(const DialogItem& item) {
  return std::max<std::size_t>(2, (std::max<std::uint16_t>(item.rect.height, 1) - 1) / kEntryHeight);
}

std::string list_place(const DialogItem& item) {
  return place(item.rect, ";--rows:" + std::to_string(list_rows(item)));
}

void render_options(Render& r, const DialogItem& item) {
  for (std::size_t k = 0; k < item.entries().size(); ++k)
    r.html += "<option" + attribute("value", std::to_string(k)) + (item.selected()[k] ? " selected" : "") + ">" +
              r.shown(item.entries()[k]) + "</option>";
}

// A multiple-selection list is a box of check boxes, one per entry: a click
// and the space bar both turn one entry on or off, as the host's list does,
// and every entry says whether it is chosen. Its legend is the text that
// names it, and a hint says how to choose.
void render_multiple(Render& r, std::size_t index) {
  const DialogItem& item = r.dialog.items()[index];
  const std::string id = element_id(index);
  const std::string disabled = answerable(r.dialog, index) ? "" : " disabled";
  r.html += "<fieldset class=\"group multiple\"" + attribute("aria-describedby", id + "-hint") + ">";
  render_legend(r, index, item_name(r, index));
  r.html += "<span class=\"hint\"" + attribute("id", id + "-hint") +
            ">Choose any number: click or press Space to"
            " tick an entry or clear it.</span>\n";
  r.html += "<div class=\"item entries\"" + attribute("id", id) +
            attribute("data-item", std::to_string(static_cast<int>(item.id) - 1000)) + list_place(item) + ">";
  for (std::size_t k = 0; k < item.entries().size(); ++k)
    r.html += "<label class=\"entry\"><input type=\"checkbox\"" + attribute("name", control_field(index)) +
              attribute("value", std::to_string(k)) + (item.selected()[k] ? " checked" : "") + disabled +
              (r.focus == index && k == 0 ? " autofocus" : "") + "><span>" + r.shown(item.entries()[k]) +
              "</span></label>";
  r.html += "</div>\n</fieldset>\n";
}

void render_list(Render& r, std::size_t index) {
  const DialogItem& item = r.dialog.items()[index];
  if (item.is_multiple()) return render_multiple(r, index);
  render_label(r, index);
  r.html += "<select class=\"item list\"" + attribute("id", element_id(index)) +
            attribute("name", control_field(index)) + attribute("size", std::to_string(list_rows(item))) +
            unnamed(r, index) + item_attributes(r, index) + list_place(item) + ">";
  render_options(r, item);
  r.html += "</select>\n";
}

// A drop-down list: its height in the script is that of the open list; the
// closed box is one line, and it starts with nothing chosen.
void render_combo(Render& r, std::size_t index) {
  const DialogItem& item = r.dialog.items()[index];
  const bool none = std::none_of(item.selected().begin(), item.selected().end(), [](bool b) { return b; });
  render_label(r, index);
  r.html += "<select class=\"item combo\"" + attribute("id", element_id(index)) +
            attribute("name", control_field(index)) + unnamed(r, index) + item_attributes(r, index) + place(item.rect) +
            "><option value=\"\"" + (none ? " selected" : "") + "></option>";
  render_options(r, item);
  r.html += "</select>\n";
}

// Columns: item kind, how it is drawn.
struct KindRenderer {
  ItemKind kind;
  void (*render)(Render&, std::size_t);
};
constexpr KindRenderer kRenderers[] = {
    // clang-format off
    {ItemKind::Static,   render_static},
    {ItemKind::Shade,    render_shade},
    {ItemKind::Button,   render_button},
    {ItemKind::Edit,     render_edit},
    {ItemKind::Check,    render_check},
    {ItemKind::Radio,    render_radio},
    {ItemKind::ListBox,  render_list},
    {ItemKind::ComboBox, render_combo},
    // clang-format on
};

// Enter in a field closes the dialog as its OK button would, whatever button
// the script made first: the browser's default button is the form's first,
// so a hidden copy of OK goes before every item (a disabled one when there
// is no OK, so that Enter closes nothing).
std::string default_button(const Dialog& dialog) {
  const DialogItem* ok = dialog.find(kEndOk);
  const bool has_ok = ok != nullptr && ok->kind == ItemKind::Button;
  return std::string("<button type=\"submit\" class=\"default\"") + attribute("name", kCloseField) +
         attribute("value", std::to_string(kEndOk)) + (has_ok ? "" : " disabled") +
         " tabindex=\"-1\" hidden></button>\n";
}

// The window width from which the script's layout is kept: the dialog at
// 3 px a unit (0.1875 of the browser's font size, in em as media queries
// take it), with the page's margins and a scroll bar. Narrower windows show
// the items one under another.
std::string layout_media(const Dialog& dialog) {
  const unsigned pixels = unsigned{dialog.rect().width} * 3 + 51;  // at a 16 px font
  const unsigned tenths = (pixels * 10 + 15) / 16;
  return "(min-width: " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "em)";
}

// What the page's script needs to count and check what a caller types as
// the host does: the code page's name for its messages, and for a
// single-byte code page every character it holds (under UTF-8 every
// character is held, and a box's limit counts bytes).
std::string code_page_attributes(const CodePage& page) {
  if (!page.single_byte()) return attribute("data-code-page", page.title()) + " data-counts=\"utf-8\"";
  std::string all(256, '\0');
  for (std::size_t b = 0; b < all.size(); ++b) all[b] = static_cast<char>(b);
  std::string held;
  const std::string decoded = page.decode(all);
  constexpr std::string_view kUndefined = "\xEF\xBF\xBD";  // U+FFFD: a byte the code page leaves undefined
  for (std::size_t i = 0; i < decoded.size();) {
    std::size_t next = i + 1;
    while (next < decoded.size() && (static_cast<unsigned char>(decoded[next]) & 0xC0) == 0x80) ++next;
    const std::string_view character = std::string_view(decoded).substr(i, next - i);
    // Control characters cannot be typed (line breaks are the host's own).
    if (character != kUndefined && static_cast<unsigned char>(character[0]) >= 0x20) held.append(character);
    i = next;
  }
  return attribute("data-code-page", page.title()) + attribute("data-repertoire", held);
}

}  // namespace

std::string dialog_form_html(const Dialog& dialog, const CodePage& page, const std::string& form_token,
                             const std::string& dialog_token, const RefusedTexts& refused) {
  Render r{dialog, page, refused, {}, {}, kNone, {}};
  assign_roles(r);
  find_focus(r);
  const Rect& rect = dialog.rect();
  r.html += "<link rel=\"stylesheet\" href=\"/static/layout.css\"" + attribute("media", layout_media(dialog)) + ">\n";
  r.html +=
      "<form class=\"dialog\" id=\"dialog\" method=\"post\" action=\"/dialog\" enctype=\"multipart/form-data\""
      " accept-charset=\"utf-8\" autocomplete=\"off\" aria-labelledby=\"caption\"" +
      attribute("style", "--dw:" + std::to_string(rect.width) + ";--dh:" + std::to_string(rect.height)) +
      code_page_attributes(page) + ">\n";
  r.html += "<h1 class=\"caption\" id=\"caption\">" + r.shown(dialog.caption()) + "</h1>\n";
  r.html += "<input type=\"hidden\" name=\"token\"" + attribute("value", form_token) + ">";
  r.html += "<input type=\"hidden\" name=\"dialog\"" + attribute("value", dialog_token) + ">\n";
  r.html += default_button(dialog);
  r.html += "<div class=\"client\">\n";
  for (std::size_t i = 0; i < dialog.items().size(); ++i)
    for (const KindRenderer& row : kRenderers)
      if (row.kind == dialog.items()[i].kind) row.render(r, i);
  r.html += "</div>\n</form>\n";
  return r.html;
}

}  // namespace ventarw::web
