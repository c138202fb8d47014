// The commands of the subcommand table, one per subcommand. Each gives the
// exit code; host-level errors leave as exceptions.
#pragma once

#include "emulator/cli/options.h"

namespace ventarw::cli {

int run_slot(const Options& options);
int import_users(const Options& options);
int show_user(const Options& options);
int list_users(const Options& options);
int set_password(const Options& options);
int import_settings(const Options& options);
int show_settings(const Options& options);
// db copy: FROM's board into TO, which must hold none yet.
void define_db_copy(CLI::App& app, Options& options);
int copy_database(const Options& options);
// answers list|show|summary|export|delete: the answer sets kept (answers_commands.cpp).
void define_answers_filters(CLI::App& app, Options& options);
void define_answers_show(CLI::App& app, Options& options);
void define_answers_export(CLI::App& app, Options& options);
void define_answers_delete(CLI::App& app, Options& options);
int list_answers(const Options& options);
int show_answers(const Options& options);
int summarize_answers(const Options& options);
int export_answers(const Options& options);
int delete_answers(const Options& options);
// Exit status 1 when a script has an error, 0 otherwise.
int check_scripts(const Options& options);
// One caller's slot as a door of a board host: the drop file, the caller's
// line, the run's exit statuses.
void define_door(CLI::App& app, Options& options);
int run_door(const Options& options);
// Lists the dialog's layout problems; with --png also writes its picture.
int preview_dialog(const Options& options);

}  // namespace ventarw::cli
