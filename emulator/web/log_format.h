// The forms the server's log takes: plain lines for a terminal or a file,
// lines with a syslog level prefix for the journal, one JSON object a line
// for log collectors. Each event is one line; its level and fields are read
// from the line the server wrote.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace ventarw::web {

enum class LogFormat { Plain, Journal, Json };

// "plain", "journal", "json"; none for any other name.
std::optional<LogFormat> parse_log_format(std::string_view name);

// Journal when standard error is the journal's stream (the service manager
// names its device and inode in JOURNAL_STREAM), plain otherwise.
LogFormat standard_error_log_format();

// Syslog's levels: 3 error, 4 warning, 5 notice, 6 info, 7 debug.
int log_level(std::string_view line);

// `line` (one line, without its break) in `format`.
std::string formatted_log_line(std::string_view line, LogFormat format, std::chrono::system_clock::time_point at);

}  // namespace ventarw::web
