// `ventarw check`: the script checker's findings, one compiler-style line
// each on standard output, or a JSON array for tools.
#include "emulator/check/check.h"
#include "emulator/cli/commands.h"
#include "emulator/cli/database_code_page.h"
#include "emulator/cli/host_options.h"
#include "emulator/core/shown_text.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace ventarw::cli {

int check_scripts(const Options& o) {
  map_drives(o.drives);
  check::Options options;
  options.module_folders = module_folders(o.module_dirs);
  options.code_page = database_code_page(o.db);
  const std::vector<check::Finding> findings = check::check_scripts(o.dialog_script, o.result_script, options);
  if (o.json) {
    nlohmann::json out = nlohmann::json::array();
    for (const check::Finding& f : findings)
      out.push_back({{"file", f.file},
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
