// Lookups over the settings table, the width rule for texts and the
// board's code page.
#include "emulator/core/settings.h"

namespace ventarw {

// Walks kSettingFields, so a setting added to that list is covered without new code here. Keys
// match exactly, case included. Numeric settings have a null text pointer, by which both width
// functions pass over them.
const SettingField* find_setting(std::string_view key) {
  for (const SettingField& field : kSettingFields)
    if (key == field.key) return &field;
  return nullptr;
}

void set_setting_text(Settings& settings, const SettingField& field, std::string_view text) {
  if (field.text == nullptr) return;
  settings.*field.text = std::string(text.substr(0, field.width));
}

void fit_settings(Settings& settings) {
  for (const SettingField& field : kSettingFields)
    if (field.text != nullptr && (settings.*field.text).size() > field.width)
      (settings.*field.text).resize(field.width);
}

CodePage board_code_page(const Settings& settings) {
  try {
    return CodePage::named(settings.code_page);
  } catch (const CodePageError& e) {
    // Keeps the exception type, so handlers of CodePageError still catch it, now with the setting
    // named.
    throw CodePageError(std::string("the setting CODEPAGE: ") + e.what() + " (`ventarw settings import` sets it)");
  }
}

}  // namespace ventarw
