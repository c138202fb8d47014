// Rendering dialog items as HTML. A static text right before an edit box or
// list becomes that control's label, and one right before a radio group its
// legend; group markers and empty texts show nothing. Every text of the
// module is decoded from the code page on its way into the page.
#include "emulator/web/dialog_page.h"

#include "emulator/web/dialog_form.h"
#include "emulator/web/html.h"

#include <algorithm>
#include <vector>

namespace ventarw::web {

namespace {

// What a static text is to the controls after it.
enum class Role { Plain, Label, Legend };

struct Render {
  const Dialog& dialog;
  const CodePage& page;
  const RefusedTexts& refused;
  std::vector<Role> roles;           // per item
  std::vector<std::size_t> label_of; // per control item: the static that labels it, or SIZE_MAX
  std::string html;

  // A text of the module, as element content.
  std::string shown(const std::string& bytes) const { return html_escape(page.decode(bytes)); }
};

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Dialog units a note under an edit box takes, and the width it has at least.
constexpr std::uint16_t kNoteHeight = 10;
constexpr std::uint16_t kNoteWidth = 120;

std::string attribute(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + html_escape(value) + "\"";
}

std::string place(const Rect& r) {
  return attribute("style", "--x:" + std::to_string(r.x) + ";--y:" + std::to_string(r.y) + ";--w:" +
                                std::to_string(r.width) + ";--h:" + std::to_string(r.height));
}

std::string element_id(std::size_t index) { return "c" + std::to_string(index); }

bool shows_nothing(const DialogItem& item) {
  return item.kind == ItemKind::Shade || (item.kind == ItemKind::Static && item.text.empty());
}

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

// The nearest static text before an item, past panels and group markers.
std::size_t static_before(const Dialog& dialog, std::size_t index) {
  const auto& items = dialog.items();
  std::size_t j = index;
  while (j > 0 && shows_nothing(items[j - 1])) --j;
  if (j == 0 || items[j - 1].kind != ItemKind::Static) return kNone;
  return j - 1;
}

bool labelled_kind(ItemKind kind) {
  return kind == ItemKind::Edit || kind == ItemKind::ListBox || kind == ItemKind::ComboBox;
}

bool first_radio_of_group(const Dialog& dialog, std::size_t index) {
  const std::size_t first = dialog.group_of(index).first;
  for (std::size_t i = first; i < index; ++i)
    if (dialog.items()[i].kind == ItemKind::Radio) return false;
  return true;
}

void assign_roles(Render& r) {
  const auto& items = r.dialog.items();
  r.roles.assign(items.size(), Role::Plain);
  r.label_of.assign(items.size(), kNone);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const bool radio_group = items[i].kind == ItemKind::Radio && first_radio_of_group(r.dialog, i);
    if (!labelled_kind(items[i].kind) && !radio_group) continue;
    const std::size_t s = static_before(r.dialog, i);
    if (s == kNone || r.roles[s] != Role::Plain) continue;
    r.roles[s] = radio_group ? Role::Legend : Role::Label;
    r.label_of[i] = s;
  }
}

// The accessible name of a control without a static text before it.
std::string unnamed(const Render& r, std::size_t index) {
  if (r.label_of[index] != kNone) return "";
  return attribute("aria-label", "Item " + std::to_string(static_cast<int>(r.dialog.items()[index].id) - 1000));
}

// The item number shows in the page for script authors (and tests) to find
// a control by; a control no answer can reach is shown disabled.
std::string item_attributes(const Render& r, std::size_t index) {
  const DialogItem& item = r.dialog.items()[index];
  return attribute("data-item", std::to_string(static_cast<int>(item.id) - 1000)) +
         (answerable(r.dialog, index) ? "" : " disabled");
}

void render_static(Render& r, std::size_t index) {
  const DialogItem& item = r.dialog.items()[index];
  if (item.text.empty() || r.roles[index] == Role::Legend) return;
  const std::string classes = std::string("item static ") + alignment_of(item.style);
  if (r.roles[index] == Role::Label) {
    const auto target = std::find(r.label_of.begin(), r.label_of.end(), index) - r.label_of.begin();
    r.html += "<label" + attribute("class", classes) + attribute("for", element_id(static_cast<std::size_t>(target))) +
              place(item.rect) + ">" + r.shown(item.text) + "</label>\n";
    return;
  }
  r.html += "<div" + attribute("class", classes) + place(item.rect) + ">" + r.shown(item.text) + "</div>\n";
}

void render_shade(Render& r, std::size_t index) {
  r.html += "<div class=\"item shade\" aria-hidden=\"true\"" + place(r.dialog.items()[index].rect) + "></div>\n";
}

void render_button(Render& r, std::size_t index) {
  const DialogItem& item = r.dialog.items()[index];
  r.html += "<button type=\"submit\" class=\"item button\"" + attribute("name", kCloseField) +
            attribute("value", std::to_string(item.id)) + (item.id == kEndCancel ? " formnovalidate" : "") +
            place(item.rect) + ">" + r.shown(item.text) + "</button>\n";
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
// code page cannot hold shows as typed, with the message beside it.
void render_edit(Render& r, std::size_t index) {
  const DialogItem& item = r.dialog.items()[index];
  const std::string limit = std::to_string(item.limit);
  const std::string note = element_id(index) + "-note";
  const RefusedText* refused = refused_at(r, index);
  // The line feed after the tag is the one the HTML parser drops, so that a
  // text starting with a line break keeps it.
  r.html += "<textarea class=\"item edit\"" + attribute("id", element_id(index)) +
            attribute("name", control_field(index)) + attribute("maxlength", limit) + attribute("data-limit", limit) +
            attribute("aria-describedby", note) + (refused ? " aria-invalid=\"true\"" : "") +
            " spellcheck=\"false\"" + unnamed(r, index) + item_attributes(r, index) + place(item.rect) + ">\n" +
            (refused ? html_escape(refused->typed) : r.shown(item.text)) + "</textarea>\n";
  r.html += "<p class=\"item note\"" + attribute("id", note) + " aria-live=\"polite\"" + (refused ? "" : " hidden") +
            place(note_place(r.dialog, item.rect)) + ">" + (refused ? html_escape(refused->message) : "") + "</p>\n";
}

void render_check(Render& r, std::size_t index) {
  const DialogItem& item = r.dialog.items()[index];
  r.html += "<label class=\"item check\"" + place(item.rect) + "><input type=\"checkbox\"" +
            attribute("id", element_id(index)) + attribute("name", control_field(index)) + " value=\"1\"" +
            (item.checked ? " checked" : "") + item_attributes(r, index) + "><span>" +
            r.shown(item.text) + "</span></label>\n";
}

void render_radio_button(Render& r, std::size_t index, std::size_t first) {
  const DialogItem& item = r.dialog.items()[index];
  r.html += "<label class=\"item radio\"" + place(item.rect) + "><input type=\"radio\"" +
            attribute("id", element_id(index)) + attribute("name", group_field(first)) +
            attribute("value", std::to_string(index)) + (item.checked ? " checked" : "") +
            item_attributes(r, index) + "><span>" + r.shown(item.text) + "</span></label>\n";
}

// A radio group is one fieldset holding all of its buttons, drawn where the
// group's first button stands; its legend is the static text before it.
void render_radio(Render& r, std::size_t index) {
  if (!first_radio_of_group(r.dialog, index)) return;
  const auto [first, last] = r.dialog.group_of(index);
  const auto& items = r.dialog.items();
  r.html += "<fieldset class=\"group\">";
  if (const std::size_t s = r.label_of[index]; s != kNone)
    r.html += "<legend" + attribute("class", std::string("item static ") + alignment_of(items[s].style)) +
              place(items[s].rect) + ">" + r.shown(items[s].text) + "</legend>";
  else
    r.html += "<legend class=\"unseen\">Choose one</legend>";
  r.html += "\n";
  for (std::size_t i = index; i < last; ++i)
    if (items[i].kind == ItemKind::Radio) render_radio_button(r, i, first);
  r.html += "</fieldset>\n";
}

void render_options(Render& r, const DialogItem& item) {
  for (std::size_t k = 0; k < item.entries.size(); ++k)
    r.html += "<option" + attribute("value", std::to_string(k)) + (item.selected[k] ? " selected" : "") + ">" +
              r.shown(item.entries[k]) + "</option>";
}

void render_list(Render& r, std::size_t index) {
  const DialogItem& item = r.dialog.items()[index];
  // Entries about 8 units high, as the list's own font has them.
  const std::size_t rows = std::max<std::size_t>(2, item.rect.height / 8);
  r.html += "<select class=\"item list\"" + attribute("id", element_id(index)) +
            attribute("name", control_field(index)) + attribute("size", std::to_string(rows)) +
            (item.is_multiple() ? " multiple" : "") + unnamed(r, index) + item_attributes(r, index) +
            place(item.rect) + ">";
  render_options(r, item);
  r.html += "</select>\n";
}

// A drop-down list: its height in the script is that of the open list; the
// closed box is one line, and it starts with nothing chosen.
void render_combo(Render& r, std::size_t index) {
  const DialogItem& item = r.dialog.items()[index];
  const bool none = std::none_of(item.selected.begin(), item.selected.end(), [](bool b) { return b; });
  r.html += "<select class=\"item combo\"" + attribute("id", element_id(index)) +
            attribute("name", control_field(index)) + unnamed(r, index) + item_attributes(r, index) +
            place(item.rect) + "><option value=\"\"" + (none ? " selected" : "") + "></option>";
  render_options(r, item);
  r.html += "</select>\n";
}

// Columns: item kind, how it is drawn.
struct KindRenderer {
  ItemKind kind;
  void (*render)(Render&, std::size_t);
};
constexpr KindRenderer kRenderers[] = {
    {ItemKind::Static,   render_static},
    {ItemKind::Shade,    render_shade},
    {ItemKind::Button,   render_button},
    {ItemKind::Edit,     render_edit},
    {ItemKind::Check,    render_check},
    {ItemKind::Radio,    render_radio},
    {ItemKind::ListBox,  render_list},
    {ItemKind::ComboBox, render_combo},
};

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
  Render r{dialog, page, refused, {}, {}, {}};
  assign_roles(r);
  const Rect& rect = dialog.rect();
  r.html += "<form class=\"dialog\" id=\"dialog\" method=\"post\" action=\"/dialog\" enctype=\"multipart/form-data\""
            " accept-charset=\"utf-8\" autocomplete=\"off\" aria-labelledby=\"caption\"" +
            attribute("style", "--dw:" + std::to_string(rect.width) + ";--dh:" + std::to_string(rect.height)) +
            code_page_attributes(page) + ">\n";
  r.html += "<h1 class=\"caption\" id=\"caption\">" + r.shown(dialog.caption()) + "</h1>\n";
  r.html += "<input type=\"hidden\" name=\"token\"" + attribute("value", form_token) + ">";
  r.html += "<input type=\"hidden\" name=\"dialog\"" + attribute("value", dialog_token) + ">\n";
  r.html += "<div class=\"client\">\n";
  for (std::size_t i = 0; i < dialog.items().size(); ++i)
    for (const KindRenderer& row : kRenderers)
      if (row.kind == dialog.items()[i].kind) row.render(r, i);
  r.html += "</div>\n</form>\n";
  return r.html;
}

}  // namespace ventarw::web
