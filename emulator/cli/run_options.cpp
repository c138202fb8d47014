// The definitions of a run's options, shared by both hosts' command lines,
// and the checks of their values' form.
#include "emulator/cli/run_flags.h"

#include "emulator/core/host_date.h"
#include "emulator/core/shown_text.h"

#include <CLI/CLI.hpp>

#include <limits>
#include <string>

namespace ventarw::cli {

namespace {

// Follows the CLI11 validator convention: an empty result accepts the value, any other text is the
// error. The parsed time is dropped here; the option keeps its text, and parse_now reads it again
// when a command sets its clock.
std::string local_time(const std::string& text) {
  if (parse_iso_date_time(text)) return "";
  return excerpt(text) + " is not a local time YYYY-MM-DDTHH:MM:SS";
}

}  // namespace

void check_whole_number(CLI::Option& option, std::uint64_t min, std::uint64_t max, const char* what) {
  const std::string range =
      std::string(what) + ", a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  // The validator runs while the command line is parsed, after this function has returned, so it
  // captures the range text and both limits by copy.
  option.check(CLI::Validator(
      [=](const std::string& text) -> std::string {
        // Digits alone: the parser's own conversion takes "-1" for a very large
        // number and " 7" for 7.
        const bool digits =
            !text.empty() && text.size() <= 20 && text.find_first_not_of("0123456789") == std::string::npos;
        std::uint64_t value = 0;
        bool fits = digits;
        // Text that is not all digits gives an empty loop, so the subtraction of '0' only meets
        // real digits.
        for (const char c : digits ? text : std::string()) {
          const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
          // Tests for overflow before multiplying. With value 1844674407370955161, a next digit 5
          // gives exactly the 64-bit maximum and passes, while 6 lowers the limit to
          // 1844674407370955160 and fails. Once cleared, fits stays false, so the wrapped value is
          // not used.
          if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) fits = false;
          value = value * 10 + digit;
        }
        if (fits && value >= min && value <= max) return "";
        return excerpt(text) + " is not " + range;
      },
      "", "whole number"));
}

void add_module_dir_option(CLI::App& app, RunFlags& o) {
  // Each --module-dir takes exactly one folder. A vector option would otherwise go on taking the
  // words after it, and swallow the ARGLINE of `--module-dir DIR ARGLINE`.
  app.add_option("--module-dir", o.module_dirs, "folder to look in for chained modules (repeatable)")
      ->allow_extra_args(false);
}

void add_plugin_option(CLI::App& app, RunFlags& o, const char* what) {
  app.add_option("--plugin", o.plugin, std::string(what) + " (default: the brenvik module installed with ventarw)");
}

void add_now_option(CLI::App& app, RunFlags& o) {
  app.add_option("--now", o.now, "fix the host clock, YYYY-MM-DDTHH:MM:SS local time")
      ->check(CLI::Validator(local_time, "", "time"));
}

void add_user_option(CLI::App& app, RunFlags& o, const char* what) {
  // The upper limit is that of the field's 32-bit type, so a text that passes the check also
  // converts. Without --user the optional stays empty, which leaves the choice of the lowest id to
  // the command.
  check_whole_number(*app.add_option("--user", o.user, what), 0, std::numeric_limits<std::uint32_t>::max(),
                     "a user id");
}

void add_run_options(CLI::App& app, RunFlags& o) {
  add_plugin_option(app, o, "module file to run");
  add_user_option(app, o, "user id of the caller (default: the lowest user id)");
  app.add_option("--answers", o.answers, "JSON answers, one object per dialog shown (default: OK as built)");
  app.add_option("--trace", o.trace, "write every host call to FILE (- for standard error)");
  add_now_option(app, o);
  add_module_dir_option(app, o);
  app.add_option("ARGLINE", o.argline, "the slot's argument line: dialog-script,result-script")->required();
}

}  // namespace ventarw::cli
