// Layout problems of a built dialog, and the page that shows them. The page
// is the dialog form of the front end, with its style sheet inline and an
// outline over each item that overlaps another or leaves the dialog.
#include "emulator/web/preview.h"

#include "emulator/web/assets.h"
#include "emulator/web/dialog_page.h"
#include "emulator/web/html.h"

#include <set>

namespace ventarw::web {

namespace {

// Pixels per dialog unit, as the style sheet has it at the usual 16 px font.
constexpr unsigned kScale = 3;
// Dialog units a closed drop-down list takes, as the style sheet has it.
constexpr std::uint16_t kClosedComboHeight = 13;

bool shows(const DialogItem& item) {
  if (item.kind == ItemKind::Shade) return false;
  if (item.kind == ItemKind::Static) return !item.text.empty();
  return true;
}

// The first characters of a text decoded to UTF-8, none of them split.
std::string first_characters(const std::string& utf8, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t n = 0; at < utf8.size() && n < count; ++n)
    for (++at; at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80;) ++at;
  return utf8.substr(0, at);
}

std::string describe(const Dialog& dialog, std::size_t index, const CodePage& page) {
  const DialogItem& item = dialog.items()[index];
  std::string text = item_kind_name(item.kind);
  if (item.id >= 1000 && item.id < 0xFC18) text += " " + std::to_string(item.id - 1000);
  if (!item.text.empty() && item.kind != ItemKind::Edit)
    text += " \"" + first_characters(page.decode(item.text), 30) + "\"";
  const Rect& r = item.rect;
  return text + " at " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// Where an item shows: a drop-down list's height is that of its open list,
// while closed it takes one line, as on the page.
Rect shown_rect(const DialogItem& item) {
  Rect r = item.rect;
  if (item.kind == ItemKind::ComboBox && r.height > kClosedComboHeight) r.height = kClosedComboHeight;
  return r;
}

bool overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

std::vector<LayoutProblem> layout_problems(const Dialog& dialog, const CodePage& page,
                                           const std::vector<unsigned>& lines) {
  const auto on_line = [&](std::size_t index) {
    return index < lines.size() ? " (line " + std::to_string(lines[index]) + ")" : std::string();
  };
  std::vector<LayoutProblem> problems;
  const auto& items = dialog.items();
  const Rect& area = dialog.rect();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!shows(items[i])) continue;
    const Rect r = shown_rect(items[i]);
    if (unsigned{r.x} + r.width > area.width || unsigned{r.y} + r.height > area.height)
      problems.push_back({i, describe(dialog, i, page) + " reaches past the dialog's " + std::to_string(area.width) +
                                 "x" + std::to_string(area.height)});
    for (std::size_t j = i + 1; j < items.size(); ++j)
      if (shows(items[j]) && overlap(r, shown_rect(items[j])))
        problems.push_back({i, describe(dialog, i, page) + " overlaps " + describe(dialog, j, page) + on_line(j)});
  }
  return problems;
}

WindowSize preview_window(const Dialog& dialog) {
  // The dialog at full scale, the caption above it and the page's margins.
  return {kScale * (dialog.rect().width + 4) + 64, kScale * dialog.rect().height + 140};
}

std::string preview_page(const Dialog& dialog, const std::vector<LayoutProblem>& problems, const CodePage& page) {
  std::string form = dialog_form_html(dialog, page, "", "");
  std::set<std::size_t> marked;
  std::string outlines;
  for (const LayoutProblem& p : problems) {
    if (!marked.insert(p.item).second) continue;
    const Rect& r = dialog.items()[p.item].rect;
    outlines += "<div class=\"item problem\" title=\"" + html_escape(p.message) +
                "\" style=\"--x:" + std::to_string(r.x) + ";--y:" + std::to_string(r.y) +
                ";--w:" + std::to_string(r.width) + ";--h:" + std::to_string(r.height) + "\"></div>\n";
  }
  // The outlines go last into the dialog's client area, above every item.
  const std::string client_end = "</div>\n</form>";
  if (const std::size_t at = form.rfind(client_end); at != std::string::npos) form.insert(at, outlines);
  // Both style sheets inline: the picture always shows the script's layout.
  const Asset* css = find_asset("dialog.css");
  const Asset* layout = find_asset("layout.css");
  return "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
         html_escape(page.decode(dialog.caption())) + "</title>\n<style>\n" + std::string(css ? css->bytes : "") +
         "\n" + std::string(layout ? layout->bytes : "") +
         "\n.client { overflow: visible; }\n:focus-visible { outline: none; }\n"
         ".problem { outline: 2px solid #d00000; background: rgba(208, 0, 0, .12); pointer-events: none; }\n"
         "</style>\n</head>\n<body>\n<main>\n" +
         form + "</main>\n</body>\n</html>\n";
}

}  // namespace ventarw::web
