// Settings to and from JSON by walking the settings table. The texts served
// to modules are UTF-8 in JSON and bytes of the board's code page kept.
#include "emulator/cli/settings_json.h"

#include "emulator/cli/cli_error.h"
#include "emulator/cli/json_file.h"
#include "emulator/cli/json_values.h"
#include "emulator/core/code_page.h"
#include "emulator/core/shown_text.h"

#include <limits>
#include <utility>
#include <vector>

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

// A text a module is served, as bytes of the code page cut to its field.
std::string board_text(const SettingField& field, const std::string& utf8, const CodePage& page) {
  try {
    std::string bytes = page.encode(utf8);
    bytes.resize(page.cut(bytes, field.width));
    return bytes;
  } catch (const CodePageError& e) {
    throw CliError(e.what());
  }
}

}  // namespace

Settings settings_from_json(const Json& document, const std::string& path, Settings base) {
  if (!document.is_object()) throw CliError(path + ": settings are one object, not " + json_type_name(document));
  // The texts are encoded into the code page this file chooses, or else the
  // one kept: CODEPAGE is read first.
  std::vector<std::pair<std::string, Json>> items;
  for (const auto& [key, value] : document.items())
    items.insert(key == "CODEPAGE" ? items.begin() : items.end(), {key, value});
  for (const auto& [key, value] : items) {
    const SettingField* field = find_setting(key);
    if (field == nullptr) throw CliError(path + ": unknown key " + excerpt(key));
    try {
      switch (field->kind) {
        case SettingKind::Text:
          set_setting_text(base, *field, board_text(*field, text_value(value), board_code_page(base)));
          break;
        case SettingKind::Path: set_setting_text(base, *field, text_value(value)); break;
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
  const std::optional<CodePage> page = CodePage::find(settings.code_page);
  Json object = Json::object();
  for (const SettingField& field : kSettingFields) {
    switch (field.kind) {
      case SettingKind::Text: object[field.key] = page ? page->decode(settings.*field.text) : settings.*field.text; break;
      case SettingKind::Path:
      case SettingKind::CodePage: object[field.key] = settings.*field.text; break;
      case SettingKind::U16: object[field.key] = settings.*field.u16; break;
      case SettingKind::U8: object[field.key] = settings.*field.u8; break;
    }
  }
  return object;
}

}  // namespace ventarw::cli
