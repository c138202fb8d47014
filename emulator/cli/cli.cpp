// The subcommand table and the parser built from it. Every subcommand takes
// --db; each row adds its own options and names the command that runs.
#include "emulator/cli/cli.h"

#include "emulator/cli/check_command.h"
#include "emulator/cli/commands.h"
#include "emulator/cli/common_options.h"
#include "emulator/cli/help_command.h"
#include "emulator/cli/serve_command.h"
#include "emulator/core/shown_text.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <map>
#include <string>

#ifndef VENTARW_VERSION
#define VENTARW_VERSION "unknown"
#endif

namespace ventarw::cli {

namespace {

void define_run(CLI::App& app, Options& o) {
  add_plugin_option(app, o, "module file to run");
  app.add_option("--user", o.user, "user id of the caller (default: the lowest user id)");
  app.add_option("--answers", o.answers, "JSON answers, one object per dialog shown (default: OK as built)");
  app.add_option("--trace", o.trace, "write every host call to FILE (- for standard error)");
  add_now_option(app, o);
  add_drive_option(app, o);
  add_module_dir_option(app, o);
  app.add_option("ARGLINE", o.argline, "the slot's argument line: dialog-script,result-script")->required();
}

void define_check(CLI::App& app, Options& o) {
  app.add_option_function<std::vector<std::string>>(
         "SCRIPTS", [&o](const std::vector<std::string>& given) { take_check_scripts(given, o); },
         "the dialog and result scripts as two DOS names ('C:\\A.DLG' 'C:\\A.RES'), or as the argument line "
         "run takes ('C:\\A.DLG,C:\\A.RES'); see --drive")
      ->required()
      ->expected(1, -1);  // how many is take_check_scripts's to say
  add_drive_option(app, o);
  add_module_dir_option(app, o);
  app.add_flag("--json", o.json, "print the findings as a JSON array");
}

void define_preview(CLI::App& app, Options& o) {
  app.add_option("DIALOG", o.dialog_script, "the dialog script (a DOS name; see --drive)")->required();
  app.add_option("--user", o.user, "user id whose record fills the variable texts (default: the lowest)");
  app.add_option("--png", o.png, "write a picture of the dialog, taken by headless Chromium");
  add_plugin_option(app, o, "module file that builds the dialog");
  add_now_option(app, o);
  add_drive_option(app, o);
}

void define_file(CLI::App& app, Options& o) { app.add_option("FILE", o.file, "JSON file")->required(); }

void define_id(CLI::App& app, Options& o) { app.add_option("--id", o.id, "user id")->required(); }

void define_nothing(CLI::App&, Options&) {}

// The subcommands. Columns: group ("" for a top-level command), name,
// summary, its own options, the command.
struct Subcommand {
  const char* group;
  const char* name;
  const char* summary;
  void (*define)(CLI::App&, Options&);
  int (*run)(const Options&);
};
constexpr Subcommand kSubcommands[] = {
    {"",         "run",    "run one slot: the module, its dialog filled from --answers, its chain",  define_run,     run_slot},
    {"",         "check",  "report script lines that will not do what they most likely mean",       define_check,   check_scripts},
    {"",         "serve",  "serve the questionnaire to callers in a browser (sign-in, or --open)",   define_serve,   serve_questionnaire},
    {"",         "preview","show the dialog as callers see it: layout problems, --png picture",      define_preview, preview_dialog},
    {"users",    "import", "import user records from a JSON array (or one object)",                define_file,    import_users},
    {"users",    "show",   "print one user record as JSON",                                          define_id,      show_user},
    {"users",    "passwd", "set a user's password (asked twice on a terminal, else one stdin line)", define_id,      set_password},
    {"settings", "import", "import system settings from a JSON object",                              define_file,    import_settings},
    {"settings", "show",   "print the system settings as JSON",                                      define_nothing, show_settings},
    {"",         "help",   "help on a command (help run, help users import), or help scripts",       define_help,    show_help},
};

// The groups of subcommands. Columns: name, summary.
struct Group {
  const char* name;
  const char* summary;
};
constexpr Group kGroups[] = {
    {"users",    "user records: import, show, passwd"},
    {"settings", "system settings: import, show"},
};

const char* group_summary(const std::string& name) {
  for (const Group& group : kGroups)
    if (name == group.name) return group.summary;
  return "";
}

constexpr const char* kFooter =
    "Exit status: 0 when the command did its work (for run: the questionnaire did what it was\n"
    "asked, Cancel included; for check: no script has an error), 1 for an error of the host\n"
    "(module, chained module, database, JSON, answers) or a script error found by check, 2 for a\n"
    "wrong command line; for run also 3 when no dialog was built or none was shown, and 4 when\n"
    "a dialog was closed with OK and nothing was written (no text reached an answers file, no\n"
    "user record changed, no module chained). run says why on standard error.";

}  // namespace

int run_cli(int argc, char** argv) {
  CLI::App app{"ventarw: runs questionnaire modules against user records kept in SQLite", "ventarw"};
  app.set_version_flag("--version", "ventarw " VENTARW_VERSION);
  app.require_subcommand(1);
  app.footer(kFooter);

  Options options;
  int (*command)(const Options&) = nullptr;
  std::map<std::string, CLI::App*> groups;
  for (const Subcommand& row : kSubcommands) {
    CLI::App* parent = &app;
    if (*row.group != '\0') {
      CLI::App*& group = groups[row.group];
      if (group == nullptr) {
        group = app.add_subcommand(row.group, group_summary(row.group));
        group->require_subcommand(1);
      }
      parent = group;
    }
    CLI::App* sub = parent->add_subcommand(row.name, row.summary);
    sub->add_option("--db", options.db, "SQLite database (created when missing; :memory: allowed)")
        ->default_str(kDefaultDatabase);
    row.define(*sub, options);
    sub->callback([&command, run = row.run] { command = run; });
  }

  if (argc <= 1) {
    std::cerr << app.help();
    return kExitUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
    std::cerr << "ventarw: error: " << e.what() << " (see --help)\n";
    return kExitUsage;
  }
  try {
    return command(options);
  } catch (const std::exception& e) {
    // Errors quote scripts, answers and records: nothing of them may drive the terminal.
    std::cerr << "ventarw: error: " << escaped(e.what()) << '\n';
    return kExitHostError;
  }
}

}  // namespace ventarw::cli
