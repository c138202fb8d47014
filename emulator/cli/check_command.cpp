// `ventarw check`: the script checker's findings, one compiler-style line
// each on standard output, or a JSON array for tools. The scripts come as
// two names, as the argument line `run` takes, or one script alone.
#include "emulator/cli/check_command.h"

#include "emulator/cli/cli_error.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <nlohmann/json.hpp>

#include "emulator/check/check.h"
#include "emulator/cli/commands.h"
#include "emulator/cli/database_code_page.h"
#include "emulator/cli/host_options.h"
#include "emulator/core/shown_text.h"

namespace ventarw::cli {

namespace {

bool is_argline(const std::string& text) { return text.find(',') != std::string::npos; }

// A text for JSON, or null when there is none.
nlohmann::json text_or_null(const std::string& text) { return text.empty() ? nlohmann::json() : nlohmann::json(text); }

}  // namespace

void take_check_scripts(const std::vector<std::string>& given, Options& o) {
  if (given.size() == 1 && is_argline(given[0])) {
    o.argline = given[0];
  } else if (given.size() == 2 && !is_argline(given[0]) && !is_argline(given[1])) {
    o.dialog_script = given[0];
    o.result_script = given[1];
  } else if (given.size() > 2) {
    throw CLI::ValidationError(
        "check takes two scripts ('DIALOG' 'RESULT') or one argument line ('DIALOG,RESULT'), not " +
        std::to_string(given.size()) + " names");
  } else if (given.size() == 1) {
    o.dialog_script = given[0];  // one script alone: which kind is check_scripts's to tell
  } else {
    const std::string& argline = is_argline(given[0]) ? given[0] : given[1];
    throw CLI::ValidationError("'" + argline +
                               "' is an argument line (it holds a comma): give it alone, as run takes it, "
                               "or the two scripts as two names ('DIALOG' 'RESULT')");
  }
}

namespace {

// The kind of a script given alone: --as, or what its lines or its name say.
check::ScriptKind kind_of_alone(const Options& o) {
  if (o.script_kind == "dialog") return check::ScriptKind::Dialog;
  if (o.script_kind == "result") return check::ScriptKind::Result;
  if (const auto kind = check::script_kind_of(o.dialog_script)) return *kind;
  throw UsageError("'" + o.dialog_script +
                   "' does not tell whether it is a dialog or a result script (its first line is neither a dialog "
                   "command nor a result script's header, and its name ends in neither .DLG nor .RES): add --as "
                   "dialog or --as result");
}

const char* kind_name(check::ScriptKind kind) {
  return kind == check::ScriptKind::Dialog ? "dialog script" : "result script";
}

}  // namespace

int check_scripts(const Options& o) {
  map_drives(o.drives);
  check::Options options;
  options.module_folders = module_folders(o.module_dirs);
  options.code_page = database_code_page(o.db);
  if (!o.script_kind.empty() && (!o.argline.empty() || !o.result_script.empty()))
    throw UsageError("--as goes with one script alone; two names or an argument line say which is which");
  const bool alone = o.argline.empty() && o.result_script.empty();
  const std::optional<check::ScriptKind> kind =
      alone ? std::optional<check::ScriptKind>(kind_of_alone(o)) : std::nullopt;
  const std::vector<check::Finding> findings = kind ? check::check_script(o.dialog_script, *kind, options)
                                               : o.argline.empty()
                                                   ? check::check_scripts(o.dialog_script, o.result_script, options)
                                                   : check::check_argument_line(o.argline, options);
  // Said on standard error, so that the findings stay as tools read them.
  if (kind && !o.json)
    std::cerr << "ventarw: " << escaped(o.dialog_script) << " checked alone as a " << kind_name(*kind)
              << (*kind == check::ScriptKind::Result ? " (its items are not held against a dialog)" : "") << '\n';
  if (o.json) {
    nlohmann::json out = nlohmann::json::array();
    for (const check::Finding& f : findings)
      out.push_back({{"file", text_or_null(f.file)},
                     {"path", text_or_null(f.path)},
                     {"line", f.line},
                     {"severity", f.severity == check::Severity::Error ? "error" : "warning"},
                     {"message", f.message},
                     {"code", f.code}});
    // The scripts' bytes are code-page text, not UTF-8: such a byte becomes U+FFFD
    // instead of stopping the dump.
    std::cout << out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  } else {
    for (const check::Finding& f : findings) std::cout << escaped(check::format_finding(f)) << '\n';
  }
  return check::has_errors(findings) ? 1 : 0;
}

}  // namespace ventarw::cli
