// Levels are found by what a line says, so that every place that logs keeps
// writing a plain sentence; the JSON form adds the caller or user a line
// names as fields of their own.
#include "emulator/web/log_format.h"

#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace ventarw::web {

namespace {

// Columns: text a line holds, its level. The first row that matches decides;
// a line that matches none is info.
struct LevelRow {
  std::string_view text;
  int level;
};
constexpr std::array kLevels{
    LevelRow{"ventarw: error", 3},   LevelRow{": error:", 3},        LevelRow{"error serving", 3},
    LevelRow{"ventarw: warning", 4}, LevelRow{": warning:", 4},      LevelRow{"log lines dropped", 4},
    LevelRow{"locked", 4},           LevelRow{"sign-in refused", 5}, LevelRow{"signed in on another node", 5},
    LevelRow{"signed in again", 5},  LevelRow{"turned away", 5},
};

// Columns: level, its name in the JSON form.
constexpr std::array<std::string_view, 8> kLevelNames{"emerg",   "alert",  "crit", "error",
                                                      "warning", "notice", "info", "debug"};

// Columns: word before a number in a line, the JSON field it fills.
struct FieldRow {
  std::string_view word;
  std::string_view field;
};
constexpr std::array kFields{FieldRow{"caller ", "caller"}, FieldRow{"user ", "user"}, FieldRow{"slot ", "slot"}};

constexpr std::string_view kProgram = "ventarw: ";

std::string iso_time(std::chrono::system_clock::time_point at) {
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(millis % 1000));
  return text;
}

std::string json_line(std::string_view line, std::chrono::system_clock::time_point at) {
  nlohmann::ordered_json event;
  event["time"] = iso_time(at);
  event["level"] = kLevelNames[static_cast<std::size_t>(log_level(line))];
  const std::string_view message = line.starts_with(kProgram) ? line.substr(kProgram.size()) : line;
  event["message"] = std::string(message);
  for (const FieldRow& row : kFields) {
    const std::size_t found = message.find(row.word);
    if (found == std::string_view::npos || (found > 0 && message[found - 1] != ' ')) continue;
    const char* begin = message.data() + found + row.word.size();
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(begin, message.data() + message.size(), number);
    if (error == std::errc() && end != begin) event[std::string(row.field)] = number;
  }
  return event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::optional<LogFormat> parse_log_format(std::string_view name) {
  // Columns: name on the command line, form.
  static constexpr std::array<std::pair<std::string_view, LogFormat>, 3> kNames{
      {{"plain", LogFormat::Plain}, {"journal", LogFormat::Journal}, {"json", LogFormat::Json}}};
  for (const auto& [text, format] : kNames)
    if (text == name) return format;
  return std::nullopt;
}

LogFormat standard_error_log_format() {
  const char* stream = std::getenv("JOURNAL_STREAM");
  if (stream == nullptr) return LogFormat::Plain;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return LogFormat::Plain;
  struct stat st {};
  if (::fstat(STDERR_FILENO, &st) != 0) return LogFormat::Plain;
  const bool same =
      static_cast<unsigned long long>(st.st_dev) == device && static_cast<unsigned long long>(st.st_ino) == inode;
  return same ? LogFormat::Journal : LogFormat::Plain;
}

int log_level(std::string_view line) {
  for (const LevelRow& row : kLevels)
    if (line.find(row.text) != std::string_view::npos) return row.level;
  return 6;
}

std::string formatted_log_line(std::string_view line, LogFormat format, std::chrono::system_clock::time_point at) {
  switch (format) {
    case LogFormat::Plain:
      return std::string(line);
    case LogFormat::Journal:
      return "<" + std::to_string(log_level(line)) + ">" + std::string(line);
    case LogFormat::Json:
      return json_line(line, at);
  }
  return std::string(line);
}

}  // namespace ventarw::web
