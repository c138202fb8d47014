// Host-level errors of `ventarw run`: each gives exactly one line
// "ventarw: error: ..." naming what is wrong, a non-zero exit, nothing on
// standard output, and leaves the answers file unwritten.
#include "tests/integration/ventarw_fixture.h"

namespace {

// One row of the table below. The test puts args between its own --drive C= option and the closing
// argument line, so a row lists just the options that make it fail; a row without --db is given
// the fixture's database.
struct RunErrorCase {
  // Passed to case_id for the test's name, so it has to be unique in the table and fit for a
  // GoogleTest name, with no blanks or punctuation.
  const char* id;
  std::vector<std::string> args;  // {work} stands for the work folder, {db} for its database
  const char* answers;            // the answers file's text; null: no --answers
  // 2 for a command line that is itself wrong (bad_now, unknown_option), 1 for a fault found in
  // what the command line names, such as a file, a folder, a module, a database, a user or an
  // answer.
  int exit_code;
  const char* fragment;  // a part of the error line
};

// Answers files made here: nesting just within the bound (the two objects
// and 62 arrays), one level past it and far past it, and values of megabytes.
const std::string kWithinDepth = R"({"controls": {"1": )" + nested_arrays(62) + "}}";
// The two objects and 63 arrays make 65 levels, the first depth refused by the bound of 64.
// kWithinDepth stops at exactly 64, so its row must get past the parser and fail on the meaning of
// the answer instead.
const std::string kPastBound = R"({"controls": {"1": )" + nested_arrays(63) + "}}";
// Far deeper than the bound, to show that the depth is refused with the same line and does not end
// the program some other way.
const std::string kPastDepth = R"({"controls": {"1": )" + nested_arrays(100000) + "}}";
// Well-formed JSON whose entry is 3000000 bytes long: the parser accepts it and the list lookup
// refuses it, so the error has to cut the entry short and give its size.
const std::string kLongEntry = R"({"controls": {"10": ")" + std::string(3'000'000, 'x') + "\"}}";
// The string is never closed, so the parser itself fails on it. The size in the expected error is
// 3000001 because the opening quote counts with the 3000000 letters.
const std::string kLongToken = R"({"close": ")" + std::string(3'000'000, 'x');

// Rows keep bare pointers into the strings above through c_str(). Those strings must stay defined
// before this table, since objects of one source file are initialized in order of definition, and
// they must not be changed or made local, as the tests read the pointers later. A row with its own
// --answers leaves the answers column null, so that the option is not given twice.
const RunErrorCase kRunErrors[] = {
    // clang-format off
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
    {"bad_now",                {"--now", "2026-12-22 14:05"},               nullptr,                                  2, "--now: \"2026-12-22 14:05\" is not a local time"},
    {"missing_drive_folder",   {"--drive", "D={work}/nowhere"},             nullptr,                                  1, "--drive"},
    {"missing_module_dir",     {"--module-dir", "{work}/nowhere"},         nullptr,                                  1, "--module-dir"},
    {"unreadable_database",    {"--db", "{work}/garbage.db"},               nullptr,                                  1, "garbage.db"},
    {"database_without_users", {"--db", "{work}/empty.db"},                 nullptr,                                  1, "holds no users"},
    {"memory_database",        {"--db", ":memory:"},                        nullptr,                                  1, "holds no users"},
    {"unknown_option",         {"--answer", "x"},                           nullptr,                                  2, "unknown option --answer; did you mean --answers?"},
    // clang-format on
};

// Joins the work folder and the ventarw helpers of VentarwRun with one table row as the parameter;
// it needs no set-up of its own.
class RunErrors : public VentarwRun, public ::testing::WithParamInterface<RunErrorCase> {};

// Replaces the first {work} and then the first {db} in one argument; a second copy of the same key
// would stay as it is. With the work folder /tmp/w, "D={work}/nowhere" becomes "D=/tmp/w/nowhere".
std::string expand(std::string arg, const TempFolder& work, const std::string& db) {
  // The first pair spells out its type because the element type of the braced list is deduced from
  // it; the second pair is then converted to that type.
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"{work}", work.path().string()}, {"{db}", db}})
    if (const std::size_t at = arg.find(key); at != std::string::npos) arg.replace(at, key.size(), value);
  return arg;
}

// Runs one row against the registration example. Standard output, standard error, the exit code,
// the answers file and the user's record are all checked, so an error that is reported well but
// comes too late still fails.
TEST_P(RunErrors, GiveOneClearLineAndWriteNoAnswers) {
  const RunErrorCase& c = GetParam();
  use_example("registration");
  // 8192 bytes of 0x7F lack the header that an SQLite file begins with, so the unreadable_database
  // row has a file that exists but cannot be read as a database. It is written for each row,
  // though just that one names it.
  work.write("garbage.db", std::string(8192, '\x7f'));
  std::vector<std::string> args{"run", "--drive", "C=" + drive_c};
  // Set when the row brings its own --db, so that the default is not added as a second one below.
  bool db_given = false;
  for (const std::string& arg : c.args) {
    // The option is looked for as a word of its own; a row that wrote it as --db=FILE would not be
    // noticed here and would get the default as well.
    db_given = db_given || arg == "--db";
    args.push_back(expand(arg, work, db));
  }
  // Added just when the row has none: a repeated option may be refused in its own right, as the
  // option_twice row below shows for --user, and that would hide the fault the row is about.
  if (!db_given) args.insert(args.end(), {"--db", db});
  // A null answers column means no --answers at all, which differs from an empty file. Otherwise
  // the text is written first and the path that write returns becomes the option's value.
  if (c.answers != nullptr) args.insert(args.end(), {"--answers", work.write("answers.json", c.answers)});
  args.push_back("C:\\REGISTER.DLG,C:\\REGISTER.RES");

  const Outcome ran = ventarw(args);
  EXPECT_EQ(ran.exit_code, c.exit_code) << ran.err;
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(line_count(ran.err), 1) << ran.err;
  // rfind with position 0 can match just at the start of the text, so a result of 0 means that the
  // output begins with this prefix.
  EXPECT_EQ(ran.err.rfind("ventarw: error: ", 0), 0u) << ran.err;
  EXPECT_NE(ran.err.find(c.fragment), std::string::npos) << "wanted \"" << c.fragment << "\" in: " << ran.err;
  // Outside values are quoted in part, and the JSON library's own tags stay out.
  EXPECT_LT(ran.err.size(), 400u) << ran.err.substr(0, 400);
  EXPECT_EQ(ran.err.find("json.exception"), std::string::npos) << ran.err;
  // Every row must fail before the dialog's answers are written, including the rows whose answers
  // file is well-formed JSON but does not fit the dialog.
  EXPECT_FALSE(std::filesystem::exists(drive_c + "/ANSWERS.TXT"));
  // The other half of a run that did nothing: the balance in the record must still be 25, so an
  // error that came after the record was changed would show here.
  EXPECT_EQ(user(57)["USERBALANCE"], 25);
}

// Makes each row a test of its own, so one failing row does not hide the others and can be run
// alone by its name.
INSTANTIATE_TEST_SUITE_P(Cases, RunErrors, ::testing::ValuesIn(kRunErrors), case_id<RunErrorCase>);

// What a box holds, from an answers file: a line break only in a box of
// several lines, no control character anywhere. A text refused stops the run
// with one line naming the item, before anything is written or stored.
// Registration's boxes 1 to 3 are one line high (1 is stored as FIRST), box
// 4 three lines.
TEST_F(VentarwRun, AnAnswersFileTextNoBoxHoldsStopsTheRunBeforeAnythingIsWritten) {
  // Called once for all the cases, so they share one board and one database; the loop has to clear
  // or re-read what an earlier case may have left.
  use_example("registration");
  // Columns: id, item, the JSON string, the error's end (empty: written), the line written for it.
  struct Case {
    // Shown in failure messages and not in a test name, so blanks and commas are fine here.
    const char* id;
    int item;
    const char* json;
    // Also chooses the branch in the loop: an empty string, not null, marks a text that is
    // accepted.
    const char* refusal;
    // Read just for accepted texts, so the refused rows can leave it null.
    const char* written;
  };
  // The forged line would have put "Caller: 102" on a line of its own in the answers file. Where a
  // text has two control characters, the first is the one named: ESC before BEL gives U+001B.
  // U+0085 is refused for the code page, not as a control character. In the box of several lines
  // CR, LF and CRLF are each accepted and all come out as CRLF.
  const Case kCases[] = {
      // clang-format off
      {"forged line",         1, R"(A\r\nCaller: 102)", "item 1: a box of one line takes no line break", nullptr},
      {"one-line CR",         1, R"(A\rB)",             "item 1: a box of one line takes no line break", nullptr},
      {"one-line LF",         1, R"(A\nB)",             "item 1: a box of one line takes no line break", nullptr},
      {"escape and bell",     1, R"(\u001b[2J\u0007)",  "item 1: the control character U+001B cannot go in a box", nullptr},
      {"bell",                2, R"(A\u0007)",          "item 2: the control character U+0007 cannot go in a box", nullptr},
      {"NUL",                 1, R"(A\u0000B)",         "item 1: the control character U+0000 cannot go in a box", nullptr},
      {"DEL",                 3, R"(Oslo\u007f)",       "item 3: the control character U+007F cannot go in a box", nullptr},
      {"tab",                 1, R"(A\tB)",             "item 1: the control character U+0009 cannot go in a box", nullptr},
      {"C1 NEL, not in 1252", 1, R"(A\u0085)",          "item 1: U+0085 is not in code page 1252", nullptr},
      {"several lines, ESC",  4, R"(one\u001btwo)",     "item 4: the control character U+001B cannot go in a box", nullptr},
      {"several lines, tab",  4, R"(one\ttwo)",         "item 4: the control character U+0009 cannot go in a box", nullptr},
      {"several lines, CRLF", 4, R"(one\r\ntwo)",       "", "About: one\r\ntwo\r\n"},
      {"several lines, CR",   4, R"(one\rtwo)",         "", "About: one\r\ntwo\r\n"},
      {"several lines, LF",   4, R"(one\ntwo)",         "", "About: one\r\ntwo\r\n"},
      {"code page letters",   3, "Troms\u00f8 caf\u00e9", "", "City: Troms\xF8 caf\xE9\r\n"},
      // clang-format on
  };
  for (const Case& c : kCases) {
    // Three accepted cases expect the same "About" text, so a file left by the one before would
    // satisfy the next even if its run wrote nothing. Removing a file that does not exist is no
    // error.
    std::filesystem::remove(drive_c + "/ANSWERS.TXT");
    // The document is put together as text and not by the JSON library, which would escape the
    // backslashes again. Item 1 with A\tB gives {"controls": {"1": "A\tB"}}, with the escape still
    // in the file.
    const std::string file =
        work.write("answers.json", "{\"controls\": {\"" + std::to_string(c.item) + "\": \"" + c.json + "\"}}");
    // Taken afresh for each case, because an accepted run may change the record that the following
    // cases start from.
    const nlohmann::json before = user(57);
    const Outcome ran = run_slot({"--answers", file}, "C:\\REGISTER.DLG,C:\\REGISTER.RES");
    if (*c.refusal != '\0') {
      EXPECT_EQ(ran.exit_code, 1) << c.id << ": " << ran.err;
      EXPECT_EQ(line_count(ran.err), 1) << c.id << ": " << ran.err;
      // The line break added to the refusal ties it to the end of the line, so a message that goes
      // on after the expected words fails.
      EXPECT_NE(ran.err.find(std::string(c.refusal) + "\n"), std::string::npos) << c.id << ": " << ran.err;
      EXPECT_FALSE(std::filesystem::exists(drive_c + "/ANSWERS.TXT")) << c.id;
      // Compares the whole record and not just the balance, since the text of box 1 would be
      // stored in it as FIRST.
      EXPECT_EQ(user(57), before) << c.id << ": the record is as it was";
    } else {
      EXPECT_EQ(ran.exit_code, 0) << c.id << ": " << ran.err;
      // Compared as bytes: the letters of the code page row must come out as the single bytes F8
      // and E9, not as the two-byte UTF-8 forms that the answers file holds.
      EXPECT_NE(read_bytes(drive_c + "/ANSWERS.TXT").find(c.written), std::string::npos) << c.id;
    }
  }
}

// What the scripts and the answers file hold reaches standard error with its
// control characters escaped, so that none can drive the operator's
// terminal; a byte of the code page (0xE9) stays as it is.
TEST_F(VentarwRun, ScriptAndAnswerTextOnStandardErrorHasItsControlCharactersEscaped) {
  // The runs below need a user to run for, so the test stops here if the import fails and does not
  // report errors that merely follow from it.
  ASSERT_EQ(with_db({"users", "import"}, {work.write("users.json", R"({"ID": 57})")}).exit_code, 0);
  // The caption holds real ESC and BEL bytes, a sequence that sets the window title on many
  // terminals. It comes back in the caption_in_error case, where it must be shown as \033]0;x\a.
  work.write("C/M.DLG", "DS,1,10,10,200,100,T\x1b]0;x\x07\r\nBS,10,80,OK,OK\r\n");
  // The path holds the ESC sequence that clears a terminal's screen, followed by the byte E9, so
  // one run shows both what is escaped and what is let through.
  work.write("C/M.RES", "R,TU,C:\\NO\x1b[2J\xe9\r\n");  // TU into a missing folder: a message box
  struct Case {
    const char* id;
    const char* answers;  // null: no --answers
    int exit_code;
    // The full expected output, without the first "ventarw: " and the last line break, which the
    // loop adds. A case of several lines writes the prefix of its later lines itself.
    std::string err;  // after "ventarw: "; {file} stands for the answers file, {c} for drive C:'s folder
  };
  // In these literals \\033 stands for four printed characters, a backslash and three digits, not
  // for an ESC byte. BEL is expected as \a and a tab as \t.
  const Case cases[] = {
      // The message box shows its text decoded from the code page (1252's E9 as
      // UTF-8); the host's reports give the DOS name as the module wrote it,
      // and the path it resolved to.
      {"message_box", nullptr, 4,
       "message box \"Can't Open File\": C:\\NO\\033[2J\xc3\xa9\\57.1\n"
       "ventarw: the answers file C:\\NO\\033[2J\xe9\\57.1 cannot be opened for writing: "
       "{c}/NO\\033[2J\xe9/57.1: no such file or directory\n"
       "ventarw: the dialog for the argument line \"C:\\M.DLG,C:\\M.RES\" was closed with OK, "
       "and nothing was written: no text reached an answers file and no user record changed"},
      // clang-format off
      {"caption_in_error", R"({"controls": {"9": "x"}})",     1, "error: {file}: dialog 1 (\"T\\033]0;x\\a\"): the dialog has no item 9"},
      {"answer_in_error",  R"({"controls": {"\u001b[2J\t": 1}})", 1, "error: {file}: dialog 1: controls: \"\\033[2J\\t\" is not an item number"},
      // clang-format on
  };
  for (const Case& c : cases) {
    std::vector<std::string> args;
    std::string err = "ventarw: " + c.err + "\n";
    // A case without answers leaves args empty, so its dialog runs without --answers and is closed
    // with OK, as its expected text says.
    if (c.answers != nullptr) {
      const std::string file = work.write("answers.json", c.answers);
      args = {"--answers", file};
      // The 6 is the length of "{file}". There is no check that it was found, so each case with
      // answers must have {file} in its text; otherwise replace throws std::out_of_range.
      err.replace(err.find("{file}"), 6, file);
    }
    // Just the message box case names the drive's folder, so here a missing {c} is normal and is
    // checked for.
    if (const std::size_t at = err.find("{c}"); at != std::string::npos) err.replace(at, 3, drive_c);
    const Outcome ran = run_slot(args, "C:\\M.DLG,C:\\M.RES");
    EXPECT_EQ(ran.exit_code, c.exit_code) << c.id;
    // Equality, not a search for a part: a control character that got through anywhere in the
    // remaining text would make the two differ.
    EXPECT_EQ(without_check_lines(ran.err), err) << c.id;
  }
}

// Wrong command lines: each exits 2 with one line that names the word or
// option and the --help to read, before anything is opened or made.
struct UsageCase {
  const char* id;
  // Unlike {work} in the table above, {arg} is replaced just when it is the whole word.
  std::vector<std::string> args;  // {arg} stands for the argument line of drive C:'s example
  const char* fragment;           // a part of the error line
  // Names the narrowest command that was recognised: "ventarw users shwo" points to the help of
  // "ventarw users", while an unknown first word points to that of "ventarw" itself.
  const char* help;               // the command whose --help the line points to
};

// A fragment that ends in "(see" shows that no suggestion was made, since "; did you mean" would
// come before it. Several rows sit just past a limit: 4294967296 is one more than the largest user
// id, and 65536 one more than the largest port. The longest idle time, 10080 minutes, is 7 x 24 x
// 60, one week. The date 2026-02-30 has the right form but is no day of the calendar, so the form
// alone is not enough.
const UsageCase kUsageErrors[] = {
    // clang-format off
    {"unknown_command",      {"rnu"},                                    "unknown command rnu; did you mean run?",                    "ventarw"},
    {"unknown_in_group",     {"users", "shwo", "--id", "1"},              "unknown command users shwo; did you mean users show?",      "ventarw users"},
    {"unknown_group",        {"setings", "show"},                         "unknown command setings; did you mean settings?",           "ventarw"},
    {"unknown_far_off",      {"frobnicate"},                              "unknown command frobnicate (see",                           "ventarw"},
    {"group_alone",          {"settings"},                                "settings wants a command: import or show",                  "ventarw settings"},
    {"option_before_command", {"--db", "x.db", "run"},                   "unknown option --db before the command: options go after it", "ventarw"},
    {"unknown_option",       {"run", "--answer", "x", "{arg}"},           "unknown option --answer; did you mean --answers?",         "ventarw run"},
    {"misspelt_required",    {"users", "show", "--idd", "3"},             "unknown option --idd; did you mean --id?",                  "ventarw users show"},
    {"option_of_another",    {"run", "--trace", "-", "--json", "{arg}"},  "unknown option --json (see",                                "ventarw run"},
    {"missing_value",        {"users", "show", "--id"},                   "--id wants a value",                                        "ventarw users show"},
    {"missing_option",       {"users", "show"},                           "--id is required",                                          "ventarw users show"},
    {"missing_argline",      {"run", "--drive", "C=C"},                   "ARGLINE is required",                                       "ventarw run"},
    {"extra_argument",       {"users", "show", "--id", "1", "extra"},     "unexpected argument extra",                                 "ventarw users show"},
    {"extra_arguments",      {"settings", "show", "one", "two"},          "unexpected arguments one two",                              "ventarw settings show"},
    {"option_twice",         {"run", "--user", "1", "--user", "2", "{arg}"}, "--user is given more than once",                         "ventarw run"},
    {"id_not_a_number",      {"users", "show", "--id", "one"},            "--id: \"one\" is not a user id, a whole number from 0 to 4294967295", "ventarw users show"},
    {"id_negative",          {"users", "passwd", "--id", "-1"},           "--id: \"-1\" is not a user id",                             "ventarw users passwd"},
    {"id_too_large",         {"users", "show", "--id", "4294967296"},     "--id: \"4294967296\" is not a user id",                     "ventarw users show"},
    {"id_with_blank",        {"users", "show", "--id", " 7"},             "--id: \" 7\" is not a user id",                             "ventarw users show"},
    {"user_not_a_number",    {"run", "--user", "57x", "{arg}"},           "--user: \"57x\" is not a user id",                          "ventarw run"},
    {"user_of_preview",      {"preview", "--user", "ann", "C:\\A.DLG"},   "--user: \"ann\" is not a user id",                          "ventarw preview"},
    {"now_without_seconds",  {"run", "--now", "2026-12-22T14:05", "{arg}"}, "--now: \"2026-12-22T14:05\" is not a local time YYYY-MM-DDTHH:MM:SS", "ventarw run"},
    {"now_of_serve",         {"serve", "--now", "tomorrow", "{arg}"},     "--now: \"tomorrow\" is not a local time",                   "ventarw serve"},
    {"now_of_preview",       {"preview", "--now", "2026-02-30T00:00:00", "C:\\A.DLG"}, "--now: \"2026-02-30T00:00:00\" is not a local time", "ventarw preview"},
    {"drive_without_letter", {"run", "--drive", "=C", "{arg}"},           "--drive: \"=C\" is not X=DIR with a drive letter X",        "ventarw run"},
    {"drive_two_letters",    {"check", "--drive", "CD=C", "C:\\A.DLG", "C:\\A.RES"}, "--drive: \"CD=C\" is not X=DIR",                  "ventarw check"},
    {"drive_without_folder", {"serve", "--drive", "C:=", "{arg}"},        "--drive: \"C:=\" is not X=DIR",                             "ventarw serve"},
    {"listen_garbage",       {"serve", "--listen", "garbage", "{arg}"},   "--listen: \"garbage\" is not ADDR:PORT (IPv6 as [ADDR]:PORT) or a PORT alone", "ventarw serve"},
    {"listen_port_too_big",  {"serve", "--listen", "127.0.0.1:65536", "{arg}"}, "--listen: \"127.0.0.1:65536\" is not ADDR:PORT",      "ventarw serve"},
    {"listen_bare_too_big",  {"serve", "--listen", "80800", "{arg}"},     "--listen: \"80800\" is not ADDR:PORT",                      "ventarw serve"},
    {"idle_zero",            {"serve", "--idle", "0", "{arg}"},           "--idle: \"0\" is not a number of minutes, a whole number from 1 to 10080", "ventarw serve"},
    {"idle_past_a_week",     {"serve", "--idle", "4294967295", "{arg}"},  "--idle: \"4294967295\" is not a number of minutes",         "ventarw serve"},
    {"sessions_negative",    {"serve", "--max-sessions", "-1", "{arg}"},  "--max-sessions: \"-1\" is not a number of callers",         "ventarw serve"},
    {"user_without_open",    {"serve", "--user", "57", "{arg}"},          "--user goes with --open",                                   "ventarw serve"},
    {"open_off_loopback",    {"serve", "--open", "--listen", "0.0.0.0:0", "{arg}"}, "--open serves without sign-in, so only on a loopback address", "ventarw serve"},
    {"empty_db",             {"settings", "show", "--db", ""},            "--db: wants a file name",                                   "ventarw settings show"},
    // clang-format on
};

class UsageErrors : public VentarwRun, public ::testing::WithParamInterface<UsageCase> {};

// Copies just the example folder and imports no users, so the work folder holds the single name C
// before the run. That is what lets the last check see anything the failed command made.
TEST_P(UsageErrors, ExitTwoWithOneLineAndMakeNothing) {
  const UsageCase& c = GetParam();
  work.copy_in(std::string(VENTARW_EXAMPLES) + "/registration", "C");
  std::vector<std::string> args;
  // Compares the whole word with {arg} and passes every other word on untouched, including empty
  // ones such as the value in the empty_db row.
  for (const std::string& arg : c.args) args.push_back(arg == "{arg}" ? "C:\\REGISTER.DLG,C:\\REGISTER.RES" : arg);
  const Outcome ran = ventarw(args);
  EXPECT_EQ(ran.exit_code, 2) << ran.err;
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(line_count(ran.err), 1) << ran.err;
  EXPECT_EQ(ran.err.rfind("ventarw: error: ", 0), 0u) << ran.err;
  EXPECT_NE(ran.err.find(c.fragment), std::string::npos) << "wanted \"" << c.fragment << "\" in: " << ran.err;
  // The closing bracket and line break show that the pointer to the help ends the line and names
  // exactly this command, not a longer one that starts the same way.
  EXPECT_NE(ran.err.find(std::string("(see ") + c.help + " --help)\n"), std::string::npos) << ran.err;
  // Compares the full list of names, so a database or any other file made before the command line
  // was refused fails the test whatever it is called.
  EXPECT_EQ(work.names(), std::vector<std::string>{"C"}) << "nothing is made beside the example";
}

INSTANTIATE_TEST_SUITE_P(Cases, UsageErrors, ::testing::ValuesIn(kUsageErrors), case_id<UsageCase>);

// A drive written as scripts write it, C:=DIR, maps as C=DIR does; a bad
// word of the command line is shown escaped, as every outside text is.
TEST_F(VentarwRun, ADriveAsScriptsWriteItMapsAndCommandWordsAreEscaped) {
  use_example("registration");
  // The drive is given as "c:=", with a small letter and a colon, while the argument line uses C:,
  // so the run finds its files just if both forms name the same drive. The fixed --now keeps the
  // clock from making the answers file differ from the expected one.
  const Outcome ran = with_db({"run"}, {"--drive", "c:=" + drive_c, "--now", "2026-12-22T14:05:00", "--answers",
                                        drive_c + "/answers.json", "C:\\REGISTER.DLG,C:\\REGISTER.RES"});
  EXPECT_EQ(ran.exit_code, 0) << ran.err;
  EXPECT_EQ(read_bytes(drive_c + "/ANSWERS.TXT"), expected("registration", "ANSWERS.TXT"));
  // An unknown command made of "r", the sequence that clears the screen, and "n". The ESC must
  // come out as \033 and the rest unchanged.
  const Outcome odd = ventarw({"r\x1b[2Jn"});
  EXPECT_EQ(odd.exit_code, 2);
  EXPECT_EQ(odd.err, "ventarw: error: unknown command r\\033[2Jn (see ventarw --help)\n");
}

// The survey's answers are read whole before its first page runs: a fault in
// the answers of the second page, of syntax or of shape, stops the run before
// the first page's answers file is opened. (Whether an answer fits a dialog
// is known only once that dialog is built.)
struct SecondPageCase {
  const char* id;
  // Must bring the array's closing bracket itself, because the test writes just the opening one.
  // The malformed row leaves out both that bracket and the brace of its object.
  const char* second;    // the text of the array after the first page's object
  const char* fragment;  // a part of the error line
};

// The last rows tell two kinds of repetition apart. "2" twice is the same key twice, while "2" and
// "02" are different JSON keys that name the same item, so the second kind is noticed just when
// the keys are read as numbers. The errors differ accordingly: "key "2" is given twice" against
// "item 2 is given twice".
const SecondPageCase kSecondPageFaults[] = {
    // clang-format off
    {"malformed",           R"({"close": "OK", "controls": {"2": "AnnL"})",  "answers.json: malformed JSON"},
    {"not_an_object",       R"("Finish"])",                                  "answers.json: entry 2 is a string, not an object"},
    {"unknown_key",         R"({"control": {"2": "AnnL"}}])",                "answers.json: dialog 2: unknown key \"control\""},
    {"controls_array",      R"({"controls": ["AnnL"]}])",                    "answers.json: dialog 2: controls: wants an object of item numbers, not an array"},
    {"not_an_item_number",  R"({"controls": {"two": "AnnL"}})" "]",          "answers.json: dialog 2: controls: \"two\" is not an item number"},
    {"number_as_answer",    R"({"controls": {"3": 4}}])",                    "answers.json: dialog 2: item 3: a number is no answer"},
    {"list_of_numbers",     R"({"controls": {"1": ["Games", 2]}}])",         "answers.json: dialog 2: item 1: the entries of a list are strings, not a number"},
    {"bad_close",           R"({"close": "Finish"}])",                       "answers.json: dialog 2: close"},
    {"key_twice",           R"({"controls": {"2": "AnnL", "2": "Ann"}}])",   "answers.json: entry 2: controls: key \"2\" is given twice"},
    {"item_twice",          R"({"controls": {"2": "AnnL", "02": "Ann"}}])",  "answers.json: dialog 2: controls: item 2 is given twice"},
    {"close_twice",         R"({"close": "OK", "close": "Cancel"}])",        "answers.json: entry 2: key \"close\" is given twice"},
    // clang-format on
};

class SecondPageFaults : public VentarwRun, public ::testing::WithParamInterface<SecondPageCase> {};

// The answers for the first page are good, so the run can be stopped just by looking ahead to the
// second entry. An implementation that read each entry when its dialog opened would leave the
// first page's results behind.
TEST_P(SecondPageFaults, StopTheRunBeforeTheFirstPageIsAnswered) {
  const SecondPageCase& c = GetParam();
  use_example("survey");
  // For the not_an_object row the file reads [{...}, "Finish"]: an array whose first entry is
  // sound and whose second is a string.
  const std::string answers = work.write(
      "answers.json", std::string(R"([{"close": "OK", "controls": {"2": true, "4": "From a list."}}, )") + c.second);
  // The argument line names the first page alone; the fault is in the entry meant for the page
  // after it.
  const Outcome ran = run_slot({"--answers", answers}, "C:\\PAGE1.DLG,C:\\PAGE1.RES");
  EXPECT_EQ(ran.exit_code, 1) << ran.err;
  EXPECT_EQ(line_count(ran.err), 1) << ran.err;
  EXPECT_NE(ran.err.find(c.fragment), std::string::npos) << "wanted \"" << c.fragment << "\" in: " << ran.err;
  // Lists the whole results folder, so neither an answers file nor a counter can have been made,
  // whatever its name.
  EXPECT_EQ(work.names("C/RESULTS"), std::vector<std::string>{".keep"}) << "no answers file, no recnum.dat";
}

INSTANTIATE_TEST_SUITE_P(Cases, SecondPageFaults, ::testing::ValuesIn(kSecondPageFaults), case_id<SecondPageCase>);

}  // namespace
