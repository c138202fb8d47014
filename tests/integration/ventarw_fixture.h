// The ventarw program under test and a work folder to run it in: examples
// are copied into the folder's drive C: first, so that no run writes into
// the repository, and every command gets the work folder's database.
#pragma once

#include "tests/integration/spawn.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

class VentarwRun : public ::testing::Test {
 protected:
  TempFolder work;
  std::string db = work.native("ventarw.db");
  std::string drive_c = work.native("C");

  // A secret that no output may show (a server address's password); empty: none.
  std::string secret;

  // ventarw with the arguments, run in the work folder.
  Outcome ventarw(std::vector<std::string> args, const std::string& input = "") const {
    Outcome outcome = run_program(VENTARW_PROGRAM, args, work.path(), input);
    if (!secret.empty()) {
      EXPECT_EQ(outcome.out.find(secret), std::string::npos) << outcome.out;
      EXPECT_EQ(outcome.err.find(secret), std::string::npos) << outcome.err;
    }
    return outcome;
  }
  // The same with --db of the work folder added after the subcommand words.
  Outcome with_db(std::vector<std::string> words, std::vector<std::string> args, const std::string& input = "") const {
    words.push_back("--db");
    words.push_back(db);
    words.insert(words.end(), args.begin(), args.end());
    return ventarw(words, input);
  }

  // The example folder copied to drive C:, its users (and settings) imported.
  void use_example(const std::string& name) {
    work.copy_in(std::string(VENTARW_EXAMPLES) + "/" + name, "C");
    // Outputs of a run someone made by hand in the example folder do not belong to the example.
    std::filesystem::remove(drive_c + "/ANSWERS.TXT");
    for (const char* output : {"57.1", "57.2", "57.3", "57.4", "recnum.dat"})
      std::filesystem::remove(drive_c + "/RESULTS/" + output);
    ASSERT_EQ(with_db({"users", "import"}, {drive_c + "/users.json"}).exit_code, 0);
    if (std::filesystem::exists(drive_c + "/settings.json")) {
      ASSERT_EQ(with_db({"settings", "import"}, {drive_c + "/settings.json"}).exit_code, 0);
    }
  }

  // ventarw run on drive C: with the arguments given and the argument line.
  Outcome run_slot(std::vector<std::string> args, const std::string& argline) const {
    std::vector<std::string> all{"--drive", "C=" + drive_c};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back(argline);
    return with_db({"run"}, all);
  }

  nlohmann::json user(std::uint32_t id) const {
    const Outcome shown = with_db({"users", "show"}, {"--id", std::to_string(id)});
    EXPECT_EQ(shown.exit_code, 0) << shown.err;
    return nlohmann::json::parse(shown.out, nullptr, false);
  }

  std::string expected(const std::string& example, const std::string& file) const {
    return read_bytes(std::string(VENTARW_EXAMPLES) + "/" + example + "/expected/" + file);
  }
};

// One line on standard error, and nothing more.
inline int line_count(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// Standard error without the lines of the check that run and preview say
// before they start ("ventarw: check: ..."), for tests of the lines the run
// itself gives.
inline std::string without_check_lines(const std::string& err) {
  std::string kept;
  for (std::size_t at = 0; at < err.size();) {
    const std::size_t end = std::min(err.find('\n', at), err.size() - 1) + 1;
    if (err.compare(at, 16, "ventarw: check: ") != 0) kept += err.substr(at, end - at);
    at = end;
  }
  return kept;
}

// JSON of `depth` arrays, one inside the other.
inline std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The readable id of a row of a case table, as the test's name.
template <class Case>
std::string case_id(const ::testing::TestParamInfo<Case>& row) {
  return row.param.id;
}
