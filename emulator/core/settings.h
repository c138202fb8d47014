// The system settings the host serves to modules, and its own date and time
// formats, as one list: the settings type, the store and JSON walk it.
// BROWSER, CODEPAGE, ONCEPERCALLER and SYSOPS are ventarw's own, never served
// to a module: the headless browser `ventarw preview` renders with (empty:
// chromium found on PATH), the code page the board's texts are bytes of
// (code_page.h), the dialog scripts each caller may answer once
// (once_per_caller.h), and the user ids of the sysops (sysops.h).
#pragma once

#include "emulator/core/code_page.h"

#include <cstdint>
#include <string>
#include <string_view>

// clang-format off
// Columns: member, JSON key, kind (TEXT: served to modules, in the board's
// code page; U16; U8; PATH: a host file name, kept as given; CODEPAGE: a
// text naming a code page), width in characters of a text, default.
#define VENTARW_SETTINGS_FIELDS(X) \
  X(system_name,       "SYSTEMNAME",      TEXT,     79,  "")                    \
  X(page_from,         "PAGEFROM",        U16,      0,   0)                     \
  X(page_to,           "PAGETO",          U16,      0,   0)                     \
  X(credit_card,       "CREDITCARD",      TEXT,     199, "")                    \
  X(adult_age,         "ADULTAGE",        U8,       0,   18)                    \
  X(time_zone,         "TIMEZONE",        TEXT,     79,  "")                    \
  X(long_date_format,  "LONGDATEFORMAT",  TEXT,     79,  "dddd, MMMM d, yyyy")  \
  X(short_date_format, "SHORTDATEFORMAT", TEXT,     79,  "M/d/yyyy")            \
  X(time_format,       "TIMEFORMAT",      TEXT,     79,  "h:mm tt")             \
  X(browser,           "BROWSER",         PATH,     255, "")                    \
  X(code_page,         "CODEPAGE",        CODEPAGE, 15,  kDefaultCodePage)    \
  X(once_per_caller,   "ONCEPERCALLER",   PATH,     255, "")                    \
  X(sysops,            "SYSOPS",          PATH,     255, "")
// clang-format on

#define VENTARW_SETTING_TYPE_TEXT std::string
#define VENTARW_SETTING_TYPE_U16 std::uint16_t
#define VENTARW_SETTING_TYPE_U8 std::uint8_t
#define VENTARW_SETTING_TYPE_PATH std::string
#define VENTARW_SETTING_TYPE_CODEPAGE std::string

namespace ventarw {

struct Settings {
#define VENTARW_SETTING_MEMBER(member, key, kind, width, initial) VENTARW_SETTING_TYPE_##kind member = initial;
  VENTARW_SETTINGS_FIELDS(VENTARW_SETTING_MEMBER)
#undef VENTARW_SETTING_MEMBER

  bool operator==(const Settings&) const = default;
};

enum class SettingKind { Text, U16, U8, Path, CodePage };

// One row per setting; the member pointer of its kind is set (a path and a
// code page's name are kept in the text member).
struct SettingField {
  const char* key;
  SettingKind kind;
  std::uint16_t width;
  std::string Settings::*text;
  std::uint16_t Settings::*u16;
  std::uint8_t Settings::*u8;
};

#define VENTARW_SETTING_ROW_TEXT(member, key, width) \
  SettingField{key, SettingKind::Text, width, &Settings::member, nullptr, nullptr},
#define VENTARW_SETTING_ROW_U16(member, key, width) \
  SettingField{key, SettingKind::U16, width, nullptr, &Settings::member, nullptr},
#define VENTARW_SETTING_ROW_U8(member, key, width) \
  SettingField{key, SettingKind::U8, width, nullptr, nullptr, &Settings::member},
#define VENTARW_SETTING_ROW_PATH(member, key, width) \
  SettingField{key, SettingKind::Path, width, &Settings::member, nullptr, nullptr},
#define VENTARW_SETTING_ROW_CODEPAGE(member, key, width) \
  SettingField{key, SettingKind::CodePage, width, &Settings::member, nullptr, nullptr},
#define VENTARW_SETTING_ROW(member, key, kind, width, initial) VENTARW_SETTING_ROW_##kind(member, key, width)
inline constexpr SettingField kSettingFields[] = {VENTARW_SETTINGS_FIELDS(VENTARW_SETTING_ROW)};
#undef VENTARW_SETTING_ROW

// The setting of a JSON key, or null.
const SettingField* find_setting(std::string_view key);
// Stores text into a Text setting, cut to its width.
void set_setting_text(Settings& settings, const SettingField& field, std::string_view text);
// Cuts every text setting to its width.
void fit_settings(Settings& settings);
// The code page CODEPAGE names. A name no code page has (a database edited
// by hand) is a CodePageError that says how to set it.
CodePage board_code_page(const Settings& settings);

}  // namespace ventarw
