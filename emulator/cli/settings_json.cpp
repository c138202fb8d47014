// Settings to and from JSON by walking the settings table.
#include "emulator/cli/settings_json.h"

#include "emulator/cli/cli_error.h"
#include "emulator/cli/json_file.h"
#include "emulator/cli/json_values.h"
#include "emulator/core/code_page.h"
#include "emulator/core/shown_text.h"

#include <limits>

namespace ventarw::cli {

namespace {

// A code page is kept under the name of its row, however it was spelt.
std::string code_page_name(const std::string& spelling) {
  try {
    return CodePage::named(spelling).name();
  } catch (const CodePageError& e) {
    throw CliError(e.what());
  }
}

}  // namespace

Settings settings_from_json(const Json& document, const std::string& path, Settings base) {
  if (!document.is_object()) throw CliError(path + ": settings are one object, not " + json_type_name(document));
  for (const auto& [key, value] : document.items()) {
    const SettingField* field = find_setting(key);
    if (field == nullptr) throw CliError(path + ": unknown key " + excerpt(key));
    try {
      switch (field->kind) {
        case SettingKind::Text: set_setting_text(base, *field, text_value(value)); break;
        case SettingKind::CodePage: set_setting_text(base, *field, code_page_name(text_value(value))); break;
        case SettingKind::U16:
          base.*field->u16 = static_cast<std::uint16_t>(whole_number(value, std::numeric_limits<std::uint16_t>::max()));
          break;
        case SettingKind::U8:
          base.*field->u8 = static_cast<std::uint8_t>(whole_number(value, std::numeric_limits<std::uint8_t>::max()));
          break;
      }
    } catch (const CliError& e) {
      throw CliError(path + ": " + key + ": " + e.what());
    }
  }
  return base;
}

Json settings_to_json(const Settings& settings) {
  Json object = Json::object();
  for (const SettingField& field : kSettingFields) {
    switch (field.kind) {
      case SettingKind::Text:
      case SettingKind::CodePage: object[field.key] = settings.*field.text; break;
      case SettingKind::U16: object[field.key] = settings.*field.u16; break;
      case SettingKind::U8: object[field.key] = settings.*field.u8; break;
    }
  }
  return object;
}

}  // namespace ventarw::cli
