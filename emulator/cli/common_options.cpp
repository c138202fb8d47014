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

// An empty name would open a private scratch database that is gone when the
// command ends: whatever it was meant to read or write would be lost.
std::string database_name(const std::string& text) { return text.empty() ? "wants a file name" : ""; }

}  // namespace

void add_db_option(CLI::App& app, Options& o) {
  app.add_option("--db", o.db,
                 "SQLite database file, or postgresql://... for a database server; commands that write make it when "
                 "missing (:memory: allowed)")
      ->default_str(kDefaultDatabase)
      ->check(CLI::Validator(database_name, "", "database"));
}

void add_drive_option(CLI::App& app, Options& o) {
  app.add_option("--drive", o.drives,
                 "map DOS drive X: to folder DIR (X=DIR or X:=DIR, repeatable; C: is . by default)")
      ->allow_extra_args(false)
      ->transform(CLI::Validator(drive_mapping, "", "drive"));
}

void add_id_option(CLI::App& app, Options& o) {
  check_whole_number(*app.add_option("--id", o.id, "user id")->required(), 0, std::numeric_limits<std::uint32_t>::max(),
                     "a user id");
}

}  // namespace ventarw::cli
