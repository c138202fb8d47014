// The subcommand table and the parser built from it. Every subcommand takes
// --db; each row adds its own options and names the command that runs. A
// wrong command line (an unknown command or option, a value of the wrong
// form) is one line naming the word, the nearest right one and the --help
// to read, and exit status 2.
#include "emulator/cli/cli.h"

#include "emulator/check/nearest.h"
#include "emulator/cli/check_command.h"
#include "emulator/cli/cli_error.h"
#include "emulator/cli/commands.h"
#include "emulator/cli/common_options.h"
#include "emulator/cli/help_command.h"
#include "emulator/cli/serve_command.h"
#include "emulator/core/shown_text.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#ifndef VENTARW_VERSION
#define VENTARW_VERSION "unknown"
#endif

namespace ventarw::cli {

namespace {

void define_run(CLI::App& app, Options& o) {
  add_run_options(app, o);
  add_drive_option(app, o);
}

void define_check(CLI::App& app, Options& o) {
  app.add_option_function<std::vector<std::string>>(
         "SCRIPTS", [&o](const std::vector<std::string>& given) { take_check_scripts(given, o); },
         "the dialog and result scripts as two DOS names ('C:\\A.DLG' 'C:\\A.RES'), as the argument line "
         "run takes ('C:\\A.DLG,C:\\A.RES'), or one script alone; see --drive")
      ->required()
      ->expected(1, -1);  // how many is take_check_scripts's to say
  add_drive_option(app, o);
  add_module_dir_option(app, o);
  app.add_flag("--json", o.json, "print the findings as a JSON array");
  app.add_option("--as", o.script_kind,
                 "with one script alone: whether it is a dialog or a result script, where its lines and name do not "
                 "tell")
      ->check(CLI::IsMember({"dialog", "result"}));
}

void define_preview(CLI::App& app, Options& o) {
  app.add_option("DIALOG", o.dialog_script, "the dialog script (a DOS name; see --drive)")->required();
  add_user_option(app, o, "user id whose record fills the variable texts (default: the lowest)");
  app.add_option("--png", o.png, "write a picture of the dialog, taken by headless Chromium");
  add_plugin_option(app, o, "module file that builds the dialog");
  add_now_option(app, o);
  add_drive_option(app, o);
}

void define_file(CLI::App& app, Options& o) { app.add_option("FILE", o.file, "JSON file")->required(); }

void define_id(CLI::App& app, Options& o) { add_id_option(app, o); }

void define_nothing(CLI::App&, Options&) {}

// The subcommands. Columns: group ("" for a top-level command), name,
// summary, whether it takes --db (db copy names its two databases itself),
// its own options, the command.
struct Subcommand {
  const char* group;
  const char* name;
  const char* summary;
  bool takes_db;
  void (*define)(CLI::App&, Options&);
  int (*run)(const Options&);
};
constexpr Subcommand kSubcommands[] = {
    // clang-format off
    {"",         "run",    "run one slot: the module, its dialog filled from --answers, its chain",  true,  define_run,     run_slot},
    {"",         "check",  "report script lines that will not do what they most likely mean",       true,  define_check,   check_scripts},
    {"",         "door",   "run one caller's slot as a door of a board host, from its drop file",      true,  define_door,    run_door},
    {"",         "serve",  "serve the questionnaire to callers in a browser (sign-in, or --open)",   true,  define_serve,   serve_questionnaire},
    {"",         "preview","show the dialog as callers see it: layout problems, --png picture",      true,  define_preview, preview_dialog},
    {"users",    "import", "import user records from a JSON array (or one object)",                true,  define_file,    import_users},
    {"users",    "show",   "print one user record as JSON",                                          true,  define_id,      show_user},
    {"users",    "list",   "print every user record as a JSON array, as import takes it",            true,  define_nothing, list_users},
    {"users",    "passwd", "set a user's password (asked twice on a terminal, else one stdin line)", true,  define_id,      set_password},
    {"settings", "import", "import system settings from a JSON object",                              true,  define_file,    import_settings},
    {"settings", "show",   "print the system settings as JSON",                                      true,  define_nothing, show_settings},
    {"answers",  "list",   "one line per application kept: number, when, user, line, pages, questionnaire", true, define_answers_filters, list_answers},
    {"answers",  "show",   "one application: every page, each control with its label and value",   true,  define_answers_show,    show_answers},
    {"answers",  "summary","per questionnaire and item: how often each entry was chosen, the texts", true,  define_answers_filters, summarize_answers},
    {"answers",  "export", "one row per application, one column per item, as CSV or JSON",          true,  define_answers_export,  export_answers},
    {"answers",  "delete", "delete one caller's answer sets (their answers files stay as they are)", true,  define_answers_delete,  delete_answers},
    {"db",       "copy",   "copy a board's users, settings, password hashes and answer sets into another database", false, define_db_copy, copy_database},
    {"",         "help",   "help on a command (help run, help users import), or help scripts",       true,  define_help,    show_help},
    // clang-format on
};

// The groups of subcommands. Columns: name, summary.
struct Group {
  const char* name;
  const char* summary;
};
constexpr Group kGroups[] = {
    // clang-format off
    {"users",    "user records: import, show, list, passwd"},
    {"settings", "system settings: import, show"},
    {"answers",  "what callers answered, kept when a dialog closes with OK: list, show, summary, export, delete"},
    {"db",       "whole databases: copy (SQLite to PostgreSQL and back)"},
    // clang-format on
};

const char* group_summary(const std::string& name) {
  for (const Group& group : kGroups)
    if (name == group.name) return group.summary;
  return "";
}

constexpr const char* kFooter =
    "Exit status: 0 when the command did its work (for run and door: the questionnaire did what\n"
    "it was asked, Cancel included; for check: no script has an error), 1 for an error of the host\n"
    "(module, chained module, database, JSON, answers) or a script error found by check, 2 for a\n"
    "wrong command line (or a drop file door cannot use); for run and door also\n"
    "3 when no dialog was built or none was shown, and 4 when\n"
    "a dialog was closed with OK and nothing was written (no text reached an answers file, no\n"
    "user record changed, no module chained), 5 when the run was not completed and nothing\n"
    "of it was kept (a write, the counter, a sync or the commit failed: the files it changed are\n"
    "put back), and 6 when the questionnaire is once per caller (ONCEPERCALLER) and the caller\n"
    "has answered it. run and door say why on standard error.";

// The names a command word may be at the top level (group "") or within a
// group: the subcommands and, at the top, the groups.
std::vector<std::string_view> command_names(std::string_view group) {
  std::vector<std::string_view> names;
  for (const Subcommand& row : kSubcommands)
    if (row.group == group) names.emplace_back(row.name);
  if (group.empty())
    for (const Group& row : kGroups) names.emplace_back(row.name);
  return names;
}

bool is_group(std::string_view word) {
  for (const Group& row : kGroups)
    if (word == row.name) return true;
  return false;
}

// A word of a terminal's width stands as typed; a longer one is cut, in quotes.
std::string shown_word(std::string_view word) {
  return word.size() <= kExcerptLength ? std::string(word) : excerpt(word);
}

// The parser would take a misspelt command for a stray argument and say only
// that a subcommand is required: the command words are looked at first, so
// that the line names the word and the command most likely meant. `path` is
// set to the command whose --help lists the right words.
void check_command_words(int argc, char** argv, std::string& path) {
  std::string group;
  path = "ventarw";
  for (int i = 1; i < argc && i <= 2; ++i) {
    const std::string_view word = argv[i];
    if (i == 1 && word.starts_with('-') && word != "-h" && word != "--help" && word != "--version")
      throw UsageError("unknown option " + shown_word(word) +
                       " before the command: options go after it (ventarw COMMAND [OPTIONS])");
    if (word.starts_with('-')) return;  // --help, or an option the parser names
    const std::vector<std::string_view> names = command_names(group);
    bool known = false;
    for (std::string_view name : names) known = known || word == name;
    const std::string prefix = group.empty() ? "" : group + " ";
    if (!known) {
      const std::string near = check::nearest(word, names);
      throw UsageError("unknown command " + prefix + shown_word(word) +
                       (near.empty() ? "" : "; did you mean " + prefix + near + "?"));
    }
    if (!group.empty() || !is_group(word)) return;
    group = std::string(word);
    path += " " + group;
  }
  if (group.empty()) return;
  const std::vector<std::string_view> names = command_names(group);
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i)
    list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + std::string(names[i]);
  throw UsageError(group + " wants a command: " + list);
}

// The subcommands the parser reached, outermost first: run, or users and show.
std::vector<const CLI::App*> parsed_commands(const CLI::App& app) {
  std::vector<const CLI::App*> commands;
  for (const CLI::App* at = &app; !at->get_subcommands().empty();) {
    at = at->get_subcommands().front();
    commands.push_back(at);
  }
  return commands;
}

// "ventarw users show", for the --help the error line points to.
std::string command_path(const CLI::App& app) {
  std::string path = "ventarw";
  for (const CLI::App* command : parsed_commands(app)) path += " " + command->get_name();
  return path;
}

// The words the innermost command did not take, in the order typed (the
// parser's message lists them backwards).
std::vector<std::string> extra_words(const CLI::App& app) {
  const std::vector<const CLI::App*> commands = parsed_commands(app);
  return commands.empty() ? app.remaining() : commands.back()->remaining();
}

// The parser's own wording where it is not plain: a value missing after an
// option, an option given twice, words nothing takes (`extras`).
std::string parse_message(const CLI::ParseError& e, const std::vector<std::string>& extras) {
  const std::string message = e.what();
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
    const std::string option = message.substr(0, message.find(':'));
    if (message.find("missing") != std::string::npos) return option + " wants a value";
    if (message.find("At Most") != std::string::npos) return option + " is given more than once";
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr && !extras.empty()) {
    std::string words;
    for (const std::string& word : extras) words += (words.empty() ? "" : " ") + shown_word(word);
    return (extras.size() == 1 ? "unexpected argument " : "unexpected arguments ") + words;
  }
  return message;
}

// An option the innermost command does not know, with the nearest one it
// does; empty when every option is known. The parser would report such a
// word as an argument nothing takes, or first complain of the option that
// was meant and is now missing.
std::string unknown_option(const CLI::App& app, int argc, char** argv) {
  const std::vector<const CLI::App*> commands = parsed_commands(app);
  if (commands.empty()) return "";
  const CLI::App& command = *commands.back();
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options())
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  for (int i = static_cast<int>(commands.size()) + 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--") break;  // what follows is arguments only
    if (word.size() < 2 || word[0] != '-' || std::isdigit(static_cast<unsigned char>(word[1]))) continue;
    const std::string name = word.substr(0, word.find('='));
    const CLI::Option* option = command.get_option_no_throw(name);
    if (option == nullptr) {
      const std::string near = check::nearest(name, {names.begin(), names.end()});
      return "unknown option " + shown_word(name) + (near.empty() ? "" : "; did you mean " + near + "?");
    }
    // The value of an option is not an option, whatever it starts with (--trace -).
    if (option->get_type_size() > 0 && name == word) ++i;
  }
  return "";
}

void usage_error(const std::string& message, const std::string& path) {
  // Words of the command line can hold anything: none may drive the terminal.
  std::cerr << "ventarw: error: " << escaped(message) << " (see " << path << " --help)\n";
}

}  // namespace

int run_cli(int argc, char** argv) {
  CLI::App app{"ventarw: runs questionnaire modules against user records kept in SQLite or on a PostgreSQL server",
               "ventarw"};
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
    if (row.takes_db) add_db_option(*sub, options);
    row.define(*sub, options);
    sub->callback([&command, run = row.run] { command = run; });
  }

  if (argc <= 1) {
    std::cerr << app.help();
    return kExitUsage;
  }
  std::string path;
  try {
    check_command_words(argc, argv, path);
  } catch (const UsageError& e) {
    usage_error(e.what(), path);
    return kExitUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
    const std::string unknown = unknown_option(app, argc, argv);
    usage_error(unknown.empty() ? parse_message(e, extra_words(app)) : unknown, command_path(app));
    return kExitUsage;
  }
  try {
    return command(options);
  } catch (const UsageError& e) {
    usage_error(e.what(), command_path(app));
    return kExitUsage;
  } catch (const std::exception& e) {
    return report_host_error(e);
  }
}

}  // namespace ventarw::cli
