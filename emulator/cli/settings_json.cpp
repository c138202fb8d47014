// Settings to and from JSON by walking the settings table. Each value is
// checked against what the setting means, not only against how it is kept:
// a page time is a time of day, a format is a date or time picture. The
// texts served to modules are UTF-8 in JSON and bytes of the board's code
// page kept.
#include "emulator/cli/settings_json.h"

#include "emulator/cli/cli_error.h"
#include "emulator/cli/json_file.h"
#include "emulator/cli/json_values.h"
#include "emulator/core/code_page.h"
#include "emulator/core/date_picture.h"
#include "emulator/core/shown_text.h"

#include <limits>
#include <string_view>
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

// What a setting's value means, for its check.
enum class Meaning {
  Stored,       // only as it is kept: a text within its width, a number within its type
  Minutes,      // minutes after midnight, 0 (0:00) to 1439 (23:59)
  DatePicture,  // a date picture: d M y
  TimePicture,  // a time picture: h H m s t
};

// The settings that mean more than their kind says. Columns: JSON key,
// meaning. A setting not listed is checked by its kind alone, so that a row
// added to the settings table is checked from the start.
struct SettingMeaning {
  std::string_view key;
  Meaning meaning;
};
constexpr SettingMeaning kSettingMeanings[] = {
    // clang-format off
    {"PAGEFROM",        Meaning::Minutes},
    {"PAGETO",          Meaning::Minutes},
    {"LONGDATEFORMAT",  Meaning::DatePicture},
    {"SHORTDATEFORMAT", Meaning::DatePicture},
    {"TIMEFORMAT",      Meaning::TimePicture},
    // clang-format on
};

constexpr bool names_settings(const SettingMeaning* first, const SettingMeaning* last) {
  for (; first != last; ++first) {
    bool found = false;
    for (const SettingField& field : kSettingFields) found = found || first->key == field.key;
    if (!found) return false;
  }
  return true;
}
static_assert(names_settings(std::begin(kSettingMeanings), std::end(kSettingMeanings)),
              "every row of kSettingMeanings names a setting");

Meaning meaning_of(std::string_view key) {
  for (const SettingMeaning& row : kSettingMeanings)
    if (row.key == key) return row.meaning;
  return Meaning::Stored;
}

// Letters a picture of one kind shows as they stand or as another part than
// was most likely meant. Columns: the kind of picture, letter, what to say.
struct PictureSlip {
  Meaning picture;
  char letter;
  const char* advice;
};
constexpr PictureSlip kPictureSlips[] = {
    {Meaning::TimePicture, 'M', "M is the month: minutes are m (h:mm)"},
    {Meaning::TimePicture, 'S', "S stands as it is: seconds are s"},
    {Meaning::TimePicture, 'T', "T stands as it is: AM and PM are tt"},
    {Meaning::DatePicture, 'm', "m is the minute: the month is M (d.M.yyyy)"},
    {Meaning::DatePicture, 'D', "D stands as it is: the day is d"},
    {Meaning::DatePicture, 'Y', "Y stands as it is: the year is yyyy"},
};

// A picture that will show no date or time at all, or the rest of itself in
// quotes, is refused; one with a slip imports with a warning.
void check_picture(const std::string& picture, Meaning kind, std::vector<std::string>& warnings) {
  bool open_quote = false;
  const std::string unquoted = unquoted_picture(picture, open_quote);
  if (open_quote) throw CliError(excerpt(picture) + " leaves a quote open: quoted text ends with '");
  if (unquoted.find('%') != std::string::npos)
    throw CliError(excerpt(picture) + " is a strftime format: a picture is written in letters, as " +
                   (kind == Meaning::TimePicture ? "HH:mm" : "dd.MM.yyyy"));
  bool shows_something = false;
  for (const char c : unquoted) shows_something = shows_something || is_picture_letter(c);
  if (!shows_something)
    throw CliError(excerpt(picture) + " holds no picture letter (d M y for a date, h H m s t for a time)");
  for (const PictureSlip& slip : kPictureSlips)
    if (slip.picture == kind && unquoted.find(slip.letter) != std::string::npos)
      warnings.push_back(excerpt(picture) + ": " + slip.advice);
}

// A text as it is kept, refused when it is past the setting's width.
std::string within(std::string text, const SettingField& field) {
  if (text.size() > field.width)
    throw CliError("a text of " + std::to_string(text.size()) + " bytes: the setting holds " +
                   std::to_string(field.width));
  return text;
}

std::string text_within(const Json& value, const SettingField& field) { return within(text_value(value), field); }

// A text a module is served, as bytes of the code page: a character the
// code page lacks is refused, and the width counts the bytes kept.
std::string board_text(const SettingField& field, const std::string& utf8, const CodePage& page) {
  try {
    return within(page.encode(utf8), field);
  } catch (const CodePageError& e) {
    throw CliError(e.what());
  }
}

std::uint16_t minutes(const Json& value) {
  constexpr const char* kWanted = "minutes after midnight, a whole number from 0 (0:00) to 1439 (23:59)";
  if (!value.is_number_integer()) throw CliError(std::string("wants ") + kWanted + ", not " + json_type_name(value));
  const bool fits = value.is_number_unsigned() ? value.get<std::uint64_t>() <= 1439
                                               : value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= 1439;
  if (!fits) throw CliError(value.dump() + " is not a time of day: wants " + kWanted);
  return static_cast<std::uint16_t>(value.get<std::uint64_t>());
}

void set_value(Settings& settings, const SettingField& field, const Json& value, std::vector<std::string>& warnings) {
  const Meaning meaning = meaning_of(field.key);
  switch (field.kind) {
    case SettingKind::Text: {
      const std::string text = text_value(value);
      const std::string bytes = board_text(field, text, board_code_page(settings));
      if (meaning == Meaning::DatePicture || meaning == Meaning::TimePicture) check_picture(text, meaning, warnings);
      set_setting_text(settings, field, bytes);
      break;
    }
    case SettingKind::Path:
      set_setting_text(settings, field, text_within(value, field));
      break;
    case SettingKind::CodePage:
      set_setting_text(settings, field, code_page_name(text_within(value, field)));
      break;
    case SettingKind::U16:
      settings.*field.u16 =
          meaning == Meaning::Minutes
              ? minutes(value)
              : static_cast<std::uint16_t>(whole_number(value, std::numeric_limits<std::uint16_t>::max()));
      break;
    case SettingKind::U8:
      settings.*field.u8 = static_cast<std::uint8_t>(whole_number(value, std::numeric_limits<std::uint8_t>::max()));
      break;
  }
}

}  // namespace

Settings settings_from_json(const Json& document, const std::string& path, Settings base,
                            std::vector<std::string>* warnings) {
  if (!document.is_object()) throw CliError(path + ": settings are one object, not " + json_type_name(document));
  // The texts are encoded into the code page this file chooses, or else the
  // one kept: CODEPAGE is read first.
  std::vector<std::pair<std::string, Json>> items;
  for (const auto& [key, value] : document.items())
    items.insert(key == "CODEPAGE" ? items.begin() : items.end(), {key, value});
  std::vector<std::string> found;
  for (const auto& [key, value] : items) {
    const SettingField* field = find_setting(key);
    if (field == nullptr) throw CliError(path + ": unknown key " + excerpt(key));
    std::vector<std::string> slips;
    try {
      set_value(base, *field, value, slips);
    } catch (const CliError& e) {
      throw CliError(path + ": " + key + ": " + e.what());
    }
    for (const std::string& slip : slips) found.push_back(path + ": " + key + ": " + slip);
  }
  if (warnings != nullptr) warnings->insert(warnings->end(), found.begin(), found.end());
  return base;
}

Json settings_to_json(const Settings& settings) {
  const std::optional<CodePage> page = CodePage::find(settings.code_page);
  Json object = Json::object();
  for (const SettingField& field : kSettingFields) {
    switch (field.kind) {
      case SettingKind::Text:
        object[field.key] = page ? page->decode(settings.*field.text) : settings.*field.text;
        break;
      case SettingKind::Path:
      case SettingKind::CodePage:
        object[field.key] = settings.*field.text;
        break;
      case SettingKind::U16:
        object[field.key] = settings.*field.u16;
        break;
      case SettingKind::U8:
        object[field.key] = settings.*field.u8;
        break;
    }
  }
  return object;
}

}  // namespace ventarw::cli
