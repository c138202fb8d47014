// The shared options' definitions and the checks of their values' form.
#include "emulator/cli/common_options.h"

#include "emulator/core/host_date.h"
#include "emulator/core/shown_text.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <limits>
#include <string>

namespace ventarw::cli {

namespace {

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// X=DIR, or X:=DIR as the drive is written in scripts, stored as X=DIR (the
// form the host set-up and the host lock read).
std::string drive_mapping(std::string& text) {
  if (text.size() > 3 && is_letter(text[0]) && text[1] == ':' && text[2] == '=') text.erase(1, 1);
  if (text.size() > 2 && is_letter(text[0]) && text[1] == '=') return "";
  return excerpt(text) + " is not X=DIR with a drive letter X (C=DIR or C:=DIR)";
}

std::string local_time(const std::string& text) {
  if (parse_iso_date_time(text)) return "";
  return excerpt(text) + " is not a local time YYYY-MM-DDTHH:MM:SS";
}

// An empty name would open a private scratch database that is gone when the
// command ends: whatever it was meant to read or write would be lost.
std::string database_name(const std::string& text) { return text.empty() ? "wants a file name" : ""; }

}  // namespace

void check_whole_number(CLI::Option& option, std::uint64_t min, std::uint64_t max, const char* what) {
  const std::string range =
      std::string(what) + ", a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  option.check(CLI::Validator(
      [=](const std::string& text) -> std::string {
        // Digits alone: the parser's own conversion takes "-1" for a very large
        // number and " 7" for 7.
        const bool digits = !text.empty() && text.size() <= 20 &&
                            text.find_first_not_of("0123456789") == std::string::npos;
        std::uint64_t value = 0;
        bool fits = digits;
        for (const char c : digits ? text : std::string()) {
          const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
          if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) fits = false;
          value = value * 10 + digit;
        }
        if (fits && value >= min && value <= max) return "";
        return excerpt(text) + " is not " + range;
      },
      "", "whole number"));
}

void add_db_option(CLI::App& app, Options& o) {
  app.add_option("--db", o.db, "SQLite database; commands that write make it when missing (:memory: allowed)")
      ->default_str(kDefaultDatabase)
      ->check(CLI::Validator(database_name, "", "database"));
}

void add_drive_option(CLI::App& app, Options& o) {
  app.add_option("--drive", o.drives,
                 "map DOS drive X: to folder DIR (X=DIR or X:=DIR, repeatable; C: is . by default)")
      ->allow_extra_args(false)
      ->transform(CLI::Validator(drive_mapping, "", "drive"));
}

void add_module_dir_option(CLI::App& app, Options& o) {
  app.add_option("--module-dir", o.module_dirs, "folder to look in for chained modules (repeatable)")
      ->allow_extra_args(false);
}

void add_plugin_option(CLI::App& app, Options& o, const char* what) {
  app.add_option("--plugin", o.plugin, std::string(what) + " (default: the brenvik module installed with ventarw)");
}

void add_now_option(CLI::App& app, Options& o) {
  app.add_option("--now", o.now, "fix the host clock, YYYY-MM-DDTHH:MM:SS local time")
      ->check(CLI::Validator(local_time, "", "time"));
}

void add_user_option(CLI::App& app, Options& o, const char* what) {
  check_whole_number(*app.add_option("--user", o.user, what), 0, std::numeric_limits<std::uint32_t>::max(),
                     "a user id");
}

void add_id_option(CLI::App& app, Options& o) {
  check_whole_number(*app.add_option("--id", o.id, "user id")->required(), 0, std::numeric_limits<std::uint32_t>::max(),
                     "a user id");
}

}  // namespace ventarw::cli
