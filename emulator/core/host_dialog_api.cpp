// Host functions that build and read the slot's dialog.
#include "emulator/core/host.h"

#include "emulator/core/text_copy.h"

namespace ventarw {

// The slot arrives already resolved from its handle, so this and the methods below act on that
// slot's own dialog, whichever slot is current.
void Host::VNNEWDIALOG(Slot& slot, const char* title, std::uint16_t x, std::uint16_t y, std::uint16_t width,
                       std::uint16_t height) {
  slot.dialog.create(text_or_empty(title), Rect{x, y, width, height});
}

// The item methods differ in the ItemKind they pass and in whether the module supplies a text. The
// identifier is the module's own choice, and the later calls name the item by it. The style bits
// go on unchanged, without being interpreted here.
void Host::VNITEMSTATIC(Slot& slot, std::uint16_t id, std::uint16_t x, std::uint16_t y, std::uint16_t width,
                        std::uint16_t height, std::uint32_t style, const char* text) {
  slot.dialog.add_item(ItemKind::Static, id, Rect{x, y, width, height}, style, text_or_empty(text));
}

void Host::VNITEMBUTTON(Slot& slot, std::uint16_t id, std::uint16_t x, std::uint16_t y, std::uint16_t width,
                        std::uint16_t height, std::uint32_t style, const char* text) {
  slot.dialog.add_item(ItemKind::Button, id, Rect{x, y, width, height}, style, text_or_empty(text));
}

// The module's call has no text parameter for an edit field, so the item is added with an empty
// one.
void Host::VNITEMEDIT(Slot& slot, std::uint16_t id, std::uint16_t x, std::uint16_t y, std::uint16_t width,
                      std::uint16_t height, std::uint32_t style) {
  slot.dialog.add_item(ItemKind::Edit, id, Rect{x, y, width, height}, style, "");
}

// A list box takes no text here either; its strings come one per call through VNLBADDSTRING, under
// the same identifier.
void Host::VNITEMLISTBOX(Slot& slot, std::uint16_t id, std::uint16_t x, std::uint16_t y, std::uint16_t width,
                         std::uint16_t height, std::uint32_t style) {
  slot.dialog.add_item(ItemKind::ListBox, id, Rect{x, y, width, height}, style, "");
}

// Filled through VNCBADDSTRING, not VNLBADDSTRING: the dialog has a separate method for each of
// the two kinds.
void Host::VNITEMCOMBOBOX(Slot& slot, std::uint16_t id, std::uint16_t x, std::uint16_t y, std::uint16_t width,
                          std::uint16_t height, std::uint32_t style) {
  slot.dialog.add_item(ItemKind::ComboBox, id, Rect{x, y, width, height}, style, "");
}

// Unlike the edit, list and combo items, this one carries a text from the module, as do the check
// and radio items below.
void Host::VNITEMBORSHADE(Slot& slot, std::uint16_t id, std::uint16_t x, std::uint16_t y, std::uint16_t width,
                          std::uint16_t height, std::uint32_t style, const char* text) {
  slot.dialog.add_item(ItemKind::Shade, id, Rect{x, y, width, height}, style, text_or_empty(text));
}

void Host::VNITEMBORCHECK(Slot& slot, std::uint16_t id, std::uint16_t x, std::uint16_t y, std::uint16_t width,
                          std::uint16_t height, std::uint32_t style, const char* text) {
  slot.dialog.add_item(ItemKind::Check, id, Rect{x, y, width, height}, style, text_or_empty(text));
}

void Host::VNITEMBORRADIO(Slot& slot, std::uint16_t id, std::uint16_t x, std::uint16_t y, std::uint16_t width,
                          std::uint16_t height, std::uint32_t style, const char* text) {
  slot.dialog.add_item(ItemKind::Radio, id, Rect{x, y, width, height}, style, text_or_empty(text));
}

void Host::VNSETSTRING(Slot& slot, std::uint16_t id, const char* text) {
  slot.dialog.set_string(id, text_or_empty(text));
}

void Host::VNSETCHECK(Slot& slot, std::uint16_t id) { slot.dialog.set_check(id); }

void Host::VNLBADDSTRING(Slot& slot, std::uint16_t id, const char* text) {
  slot.dialog.add_list_string(id, text_or_empty(text));
}

void Host::VNCBADDSTRING(Slot& slot, std::uint16_t id, const char* text) {
  slot.dialog.add_combo_string(id, text_or_empty(text));
}

void Host::VNLIMITTEXT(Slot& slot, std::uint16_t id, std::uint16_t limit) { slot.dialog.limit_text(id, limit); }

void Host::VNLBSELECT(Slot& slot, std::uint16_t id, std::uint16_t how) { slot.dialog.list_select(id, how); }

// Hands the dialog a request and returns nothing to the module; what the dialog holds is read
// through the VNGET methods below.
void Host::VNEXECDIALOG(Slot& slot) { slot.dialog.request_show(); }

// An identifier the dialog lacks leaves the buffer as it is.
char* Host::VNGETTEXT(Slot& slot, std::uint16_t id, char* text, std::uint16_t size) {
  // The text goes through a local string, so the module's buffer is touched only after get_text
  // has reported success. The pointer returned is the module's own buffer either way, and so does
  // not tell whether the item was found.
  std::string contents;
  if (slot.dialog.get_text(id, contents)) copy_text_out(text, size, contents);
  return text;
}

// The result is signed, unlike those of the selection methods below; keep the type if the value is
// passed on.
std::int16_t Host::VNGETCHECK(Slot& slot, std::uint16_t id) { return slot.dialog.get_check(id); }

std::uint16_t Host::VNGETSELECTED(Slot& slot, std::uint16_t id) { return slot.dialog.get_selected(id); }

std::uint16_t Host::VNGETSELCOUNT(Slot& slot, std::uint16_t id) { return slot.dialog.get_sel_count(id); }

// The array belongs to the module and count travels with it to get_sel_list, which does the
// filling. The number returned is that method's result, not count echoed back.
std::uint16_t Host::VNGETSELLIST(Slot& slot, std::uint16_t id, std::uint16_t* positions, std::uint16_t count) {
  return slot.dialog.get_sel_list(id, positions, count);
}

}  // namespace ventarw
