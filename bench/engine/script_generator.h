// Generated scripts and list files of the shape sysops write: a dialog page
// of texts, edit boxes, buttons and lists, and a result script laying out one
// answer record per section. Same length, same bytes, on every run.
#pragma once

#include <cstddef>
#include <string>

// List files, below drive C:, each of kListLines sorted lines.
inline constexpr std::size_t kListLines = 1000;
inline constexpr const char kCityList[] = "LISTS\\CITIES.LST";      // LB
inline constexpr const char kTopicList[] = "LISTS\\TOPICS.LST";     // LM
inline constexpr const char kCountryList[] = "LISTS\\COUNTRY.LST";  // CL

// Which lines a script holds.
struct ScriptShape {
  const char* only = nullptr;  // every line this command code; null: the mix of every code
  bool lists = true;           // false: list commands give way to text lines
};

std::string list_file_text(std::size_t lines, unsigned seed);
// `lines` lines, every one ended by CR LF.
std::string dialog_script_text(std::size_t lines, ScriptShape shape);
// `lines` lines: the header naming `answers` ("T": appended to, as a record per caller), then commands.
std::string result_script_text(std::size_t lines, ScriptShape shape, const std::string& answers);

// Whether a command code is one of the dialog script's or the result script's.
bool is_dialog_code(const char* code);
bool is_result_code(const char* code);
