// Host-level errors of `ventarw run`: each gives exactly one line
// "ventarw: error: ..." naming what is wrong, a non-zero exit, nothing on
// standard output, and leaves the answers file unwritten.
#include "tests/integration/ventarw_fixture.h"

namespace {

struct RunErrorCase {
  const char* id;
  std::vector<std::string> args;  // {work} stands for the work folder, {db} for its database
  const char* answers;            // the answers file's text; null: no --answers
  int exit_code;
  const char* fragment;           // a part of the error line
};

// Answers files made here: nesting just within the bound (the two objects
// and 62 arrays), one level past it and far past it, and values of megabytes.
const std::string kWithinDepth = R"({"controls": {"1": )" + nested_arrays(62) + "}}";
const std::string kPastBound = R"({"controls": {"1": )" + nested_arrays(63) + "}}";
const std::string kPastDepth = R"({"controls": {"1": )" + nested_arrays(100000) + "}}";
const std::string kLongEntry = R"({"controls": {"10": ")" + std::string(3'000'000, 'x') + "\"}}";
const std::string kLongToken = R"({"close": ")" + std::string(3'000'000, 'x');

const RunErrorCase kRunErrors[] = {
    {"missing_module",         {"--plugin", "{work}/nowhere.so"},          nullptr,                                  1, "nowhere.so: no such file"},
    {"not_a_module",           {"--plugin", "{work}/C/REGISTER.DLG"},      nullptr,                                  1, "REGISTER.DLG cannot be loaded"},
    {"missing_export",         {"--plugin", MISSING_EXPORT_MODULE},        nullptr,                                  1, "missing_export.so lacks the export PLUGDIALOG"},
    {"malformed_answers",      {},                                          R"({"close": "OK",)",                     1, "malformed JSON"},
    {"answers_not_objects",    {},                                          "[1, 2]",                                 1, "entry 1 is a number"},
    {"unknown_answer_key",     {},                                          R"({"closed": "OK"})",                    1, "dialog 1: unknown key \"closed\""},
    {"not_an_item_number",     {},                                          R"({"controls": {"one": "x"}})",          1, "\"one\" is not an item number"},
    {"item_not_in_dialog",     {},                                          R"({"controls": {"99": "x"}})",           1, "the dialog has no item 99"},
    {"entry_not_in_list",      {},                                          R"({"controls": {"10": "Knitting"}})",    1, "item 10 holds no entry \"Knitting\""},
    {"entry_not_in_multi",     {},                                          R"({"controls": {"11": ["Norsk", "Suomi"]}})", 1, "item 11 holds no entry \"Suomi\""},
    {"text_for_check_box",     {},                                          R"({"controls": {"5": "yes"}})",          1, "item 5 is a check box"},
    {"list_for_edit_box",      {},                                          R"({"controls": {"1": ["Ann"]}})",        1, "edit box: it takes a text, not a list of texts"},
    {"number_as_answer",       {},                                          R"({"controls": {"1": 7}})",              1, "item 1: a number is no answer"},
    {"bad_close",              {},                                          R"({"close": "Maybe"})",                  1, "close"},
    {"nested_within_bound",    {},                                          kWithinDepth.c_str(),                     1, "dialog 1: item 1: the entries of a list are strings, not an array"},
    {"nested_past_bound",      {},                                          kPastBound.c_str(),                       1, "answers.json: malformed JSON: arrays and objects nested more than 64 levels deep"},
    {"nested_100000_deep",     {},                                          kPastDepth.c_str(),                       1, "answers.json: malformed JSON: arrays and objects nested more than 64 levels deep"},
    {"number_too_large",       {},                                          R"({"close": 1e400})",                    1, "answers.json: number overflow parsing '1e400'"},
    {"long_entry",             {},                                          kLongEntry.c_str(),                       1, "item 10 holds no entry \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" (3000000 bytes)"},
    {"long_malformed_text",    {},                                          kLongToken.c_str(),                       1, "last read: '\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' (3000001 bytes)"},
    {"answers_folder",         {"--answers", "{work}"},                     nullptr,                                  1, ": is a folder, not a JSON file"},
    {"unknown_user",           {"--user", "99"},                            nullptr,                                  1, "no user 99"},
    {"bad_now",                {"--now", "2026-12-22 14:05"},               nullptr,                                  1, "--now"},
    {"missing_drive_folder",   {"--drive", "D={work}/nowhere"},             nullptr,                                  1, "--drive"},
    {"missing_module_dir",     {"--module-dir", "{work}/nowhere"},         nullptr,                                  1, "--module-dir"},
    {"unreadable_database",    {"--db", "{work}/garbage.db"},               nullptr,                                  1, "garbage.db"},
    {"database_without_users", {"--db", "{work}/empty.db"},                 nullptr,                                  1, "holds no users"},
    {"memory_database",        {"--db", ":memory:"},                        nullptr,                                  1, "holds no users"},
    {"unknown_option",         {"--answer", "x"},                           nullptr,                                  2, "--answer"},
};

class RunErrors : public VentarwRun, public ::testing::WithParamInterface<RunErrorCase> {};

std::string expand(std::string arg, const TempFolder& work, const std::string& db) {
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"{work}", work.path().string()}, {"{db}", db}})
    if (const std::size_t at = arg.find(key); at != std::string::npos) arg.replace(at, key.size(), value);
  return arg;
}

TEST_P(RunErrors, GiveOneClearLineAndWriteNoAnswers) {
  const RunErrorCase& c = GetParam();
  use_example("registration");
  work.write("garbage.db", std::string(8192, '\x7f'));
  std::vector<std::string> args{"run", "--drive", "C=" + drive_c};
  bool db_given = false;
  for (const std::string& arg : c.args) {
    db_given = db_given || arg == "--db";
    args.push_back(expand(arg, work, db));
  }
  if (!db_given) args.insert(args.end(), {"--db", db});
  if (c.answers != nullptr) args.insert(args.end(), {"--answers", work.write("answers.json", c.answers)});
  args.push_back("C:\\REGISTER.DLG,C:\\REGISTER.RES");

  const Outcome ran = ventarw(args);
  EXPECT_EQ(ran.exit_code, c.exit_code) << ran.err;
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(line_count(ran.err), 1) << ran.err;
  EXPECT_EQ(ran.err.rfind("ventarw: error: ", 0), 0u) << ran.err;
  EXPECT_NE(ran.err.find(c.fragment), std::string::npos) << "wanted \"" << c.fragment << "\" in: " << ran.err;
  // Outside values are quoted in part, and the JSON library's own tags stay out.
  EXPECT_LT(ran.err.size(), 400u) << ran.err.substr(0, 400);
  EXPECT_EQ(ran.err.find("json.exception"), std::string::npos) << ran.err;
  EXPECT_FALSE(std::filesystem::exists(drive_c + "/ANSWERS.TXT"));
  EXPECT_EQ(user(57)["USERBALANCE"], 25);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunErrors, ::testing::ValuesIn(kRunErrors),
                         case_id<RunErrorCase>);

// What the scripts and the answers file hold reaches standard error with its
// control characters escaped, so that none can drive the operator's
// terminal; a byte of the code page (0xE9) stays as it is.
TEST_F(VentarwRun, ScriptAndAnswerTextOnStandardErrorHasItsControlCharactersEscaped) {
  ASSERT_EQ(with_db({"users", "import"}, {work.write("users.json", R"({"ID": 57})")}).exit_code, 0);
  work.write("C/M.DLG", "DS,1,10,10,200,100,T\x1b]0;x\x07\r\nBS,10,80,OK,OK\r\n");
  work.write("C/M.RES", "R,TU,C:\\NO\x1b[2J\xe9\r\n");  // TU into a missing folder: a message box
  struct Case {
    const char* id;
    const char* answers;  // null: no --answers
    int exit_code;
    std::string err;      // after "ventarw: "; {file} stands for the answers file
  };
  const Case cases[] = {
      {"message_box",      nullptr,                         0, "message box \"Can't Open File\": C:\\NO\\033[2J\xc3\xa9\\57.1"},
      {"caption_in_error", R"({"controls": {"9": "x"}})",     1, "error: {file}: dialog 1 (\"T\\033]0;x\\a\"): the dialog has no item 9"},
      {"answer_in_error",  R"({"controls": {"\u001b[2J\t": 1}})", 1, "error: {file}: dialog 1: controls: \"\\033[2J\\t\" is not an item number"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args;
    std::string err = "ventarw: " + c.err + "\n";
    if (c.answers != nullptr) {
      const std::string file = work.write("answers.json", c.answers);
      args = {"--answers", file};
      err.replace(err.find("{file}"), 6, file);
    }
    const Outcome ran = run_slot(args, "C:\\M.DLG,C:\\M.RES");
    EXPECT_EQ(ran.exit_code, c.exit_code) << c.id;
    EXPECT_EQ(ran.err, err) << c.id;
  }
}

}  // namespace
