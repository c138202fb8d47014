// bench_report: writes the benchmarks page to standard output from the files
// of one scripts/bench run.
#include "page.h"
#include "results.h"

#include <cstring>
#include <exception>
#include <iostream>
#include <map>
#include <string>

// Collects the names of the run's files from the command line, loads them all and only then writes
// the page, so a file that fails to load leaves standard output empty. It returns 2 for an unknown
// option and 1 for an exception.
int main(int argc, char** argv) {
  // Columns: option, the file it names.
  std::map<std::string, std::string> files = {{"--benchmarks", ""}, {"--callgrind", ""}, {"--memory", ""},
                                              {"--machine", ""},    {"--host", ""},      {"--keys", ""},
                                              {"--door", ""}};
  // Options and file names come in pairs; the bound keeps argv[i + 1] inside the arguments.
  for (int i = 1; i + 1 < argc; i += 2) {
    const auto it = files.find(argv[i]);
    if (it == files.end()) {
      std::cerr << "bench_report: unknown option " << argv[i] << "\n";
      return 2;
    }
    it->second = argv[i + 1];
  }
  try {
    const Results r = load_results(files["--benchmarks"], files["--callgrind"], files["--memory"], files["--machine"],
                                   files["--host"], files["--keys"], files["--door"]);
    write_page(std::cout, r);
  } catch (const std::exception& e) {
    std::cerr << "bench_report: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
