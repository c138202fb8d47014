// docs/scripts.md lists every command code, output code, variable and
// assignment name the engine knows, and no other, in the engine's order of
// comparison: each table of the page against the engine's list.
#include "questionnaire/script_vocabulary.h"
#include "tests/support/markdown_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

// What keeps a page's names from being the engine's: each name one side
// lacks, then the first place where the order differs.
std::vector<std::string> differences(const Lines& page, const std::vector<std::string_view>& engine) {
  std::vector<std::string> found;
  for (std::string_view name : engine)
    if (std::find(page.begin(), page.end(), name) == page.end())
      found.push_back("the engine has " + std::string(name) + ", the page does not");
  for (const std::string& name : page)
    if (std::find(engine.begin(), engine.end(), name) == engine.end())
      found.push_back("the page has " + name + ", the engine does not");
  if (found.empty())
    for (std::size_t i = 0; i < page.size() && i < engine.size(); ++i)
      if (page[i] != engine[i]) {
        found.push_back("row " + std::to_string(i + 1) + " is " + page[i] + ", the engine compares " +
                        std::string(engine[i]) + " there");
        break;
      }
  if (found.empty() && page.size() != engine.size()) found.push_back("a name stands twice on the page");
  return found;
}

struct TableCase {
  const char* id;
  const char* heading;
  std::vector<std::string_view> (*engine)();
};

// clang-format off
const TableCase kTables[] = {
  {"DialogCommands",  "### Dialog script commands", dialog_command_codes},
  {"ResultCommands",  "### Result script commands", result_command_codes},
  {"OutputCodes",     "### Output codes",           output_codes},
  {"UserVariables",   "### User variables",         user_variable_names},
  {"SystemVariables", "### System variables",       system_variable_names},
  {"AssignmentNames", "### Assignment names",       assignment_names},
};
// clang-format on

class ScriptsDocTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(ScriptsDocTable, ListsWhatTheEngineKnowsInItsOrder) {
  const TableCase& table = GetParam();
  const Lines page = lines_of_text(read_text_file(SCRIPTS_DOC));
  ASSERT_FALSE(page.empty()) << "cannot read " << SCRIPTS_DOC;
  const Lines section = section_of(page, table.heading);
  ASSERT_FALSE(section.empty()) << "docs/scripts.md has no heading \"" << table.heading << '"';
  for (const std::string& difference : differences(first_table_column(section), table.engine()))
    ADD_FAILURE() << table.heading << ": " << difference;
}

INSTANTIATE_TEST_SUITE_P(Tables, ScriptsDocTable, ::testing::ValuesIn(kTables),
                         [](const auto& row) { return std::string(row.param.id); });

// The comparison itself, on pages that differ from the engine in each way.
struct DifferenceCase {
  const char* id;
  Lines page;
  std::vector<std::string> expected;
};

class ScriptsDocDifference : public ::testing::TestWithParam<DifferenceCase> {};

TEST_P(ScriptsDocDifference, IsNamed) {
  const std::vector<std::string_view> engine = {"DS", "BS", "EB"};
  EXPECT_EQ(differences(GetParam().page, engine), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ScriptsDocDifference,
    ::testing::Values(DifferenceCase{"Same", {"DS", "BS", "EB"}, {}},
                      DifferenceCase{"NameMissing", {"DS", "EB"}, {"the engine has BS, the page does not"}},
                      DifferenceCase{"NameTooMany", {"DS", "BS", "EB", "XX"}, {"the page has XX, the engine does not"}},
                      DifferenceCase{"OtherOrder", {"DS", "EB", "BS"}, {"row 2 is EB, the engine compares BS there"}},
                      DifferenceCase{"Twice", {"DS", "BS", "EB", "EB"}, {"a name stands twice on the page"}}),
    [](const auto& row) { return std::string(row.param.id); });

// The page's reading of its tables: the first table of a section, its
// header row left out, the backticks dropped.
TEST(ScriptsDocReading, TakesTheFirstColumnOfTheSectionsFirstTable) {
  const Lines page = lines_of_text(
      "## A\n### Codes\ntext\n\n| code | meaning |\n| --- | --- |\n| `DS` | dialog |\n| `BS` | button |\n\n"
      "| kind | other table |\n| --- | --- |\n| `TD` | text |\n### Next\n| `XX` | |\n");
  EXPECT_EQ(first_table_column(section_of(page, "### Codes")), (Lines{"DS", "BS"}));
  EXPECT_TRUE(section_of(page, "### Missing").empty());
}

}  // namespace
