// The shared options' definitions.
#include "emulator/cli/common_options.h"

#include <CLI/CLI.hpp>

#include <string>

namespace ventarw::cli {

void add_drive_option(CLI::App& app, Options& o) {
  app.add_option("--drive", o.drives, "map DOS drive X: to folder DIR (X=DIR, repeatable; C: is . by default)")
      ->allow_extra_args(false);
}

void add_module_dir_option(CLI::App& app, Options& o) {
  app.add_option("--module-dir", o.module_dirs, "folder to look in for chained modules (repeatable)")
      ->allow_extra_args(false);
}

void add_plugin_option(CLI::App& app, Options& o, const char* what) {
  app.add_option("--plugin", o.plugin, std::string(what) + " (default: brenvik.so beside ventarw)");
}

void add_now_option(CLI::App& app, Options& o) {
  app.add_option("--now", o.now, "fix the host clock, YYYY-MM-DDTHH:MM:SS local time");
}

}  // namespace ventarw::cli
