// User records, settings and passwords through `ventarw users` and `ventarw
// settings`: JSON in and out, strict checks of every import with the file,
// record and key named, and passwords kept only as Argon2id hashes. The
// cases run on both engines, an SQLite file and a PostgreSQL server's
// database, except those about the file itself.
#include "tests/integration/engine_fixture.h"

#include <sodium.h>

namespace {

// The base is a parameter so that the same helpers serve the tests run on both engines and those
// on the SQLite file alone. Members of Board need this-> in here, because names from a dependent
// base are not found without it.
template <class Board>
class RecordCommands : public Board {
 protected:
  // Each call writes import.json anew, so a test can import several times. The name matters:
  // expected messages in the tables below begin with it.
  Outcome import_users(const std::string& json) const {
    return this->with_db({"users", "import"}, {this->work.write("import.json", json)});
  }
  Outcome import_settings(const std::string& json) const {
    return this->with_db({"settings", "import"}, {this->work.write("import.json", json)});
  }
  // Uses EXPECT because ASSERT cannot stand in a function that returns a value. With exceptions
  // turned off, text that is not JSON gives a discarded value, and the caller's comparison fails
  // instead of the test being thrown out of.
  nlohmann::json settings() const {
    const Outcome shown = this->with_db({"settings", "show"}, {});
    EXPECT_EQ(shown.exit_code, 0) << shown.err;
    return nlohmann::json::parse(shown.out, nullptr, false);
  }
  // Goes by the exit status alone, so a database that was never made also counts as not having the
  // user.
  bool has_user(std::uint32_t id) const {
    return this->with_db({"users", "show"}, {"--id", std::to_string(id)}).exit_code == 0;
  }
};

// The cases of either engine, and those of the SQLite file alone.
using Records = RecordCommands<EngineTest<>>;
using RecordsOnAFile = RecordCommands<VentarwRun>;

INSTANTIATE_TEST_SUITE_P(Engines, Records, kEngines, engine_id);

TEST_P(Records, ShowGivesBackEveryKeyImportedAndTheRestEmpty) {
  const std::string file = std::string(VENTARW_EXAMPLES) + "/registration/users.json";
  ASSERT_EQ(with_db({"users", "import"}, {file}).exit_code, 0);
  for (const nlohmann::json& record : nlohmann::json::parse(read_bytes(file))) {
    const nlohmann::json shown = user(record["ID"].get<std::uint32_t>());
    // Walks the keys of the file rather than a fixed list, so a key added to the example is
    // checked too.
    for (const auto& [key, value] : record.items()) EXPECT_EQ(shown[key], value) << key;
    EXPECT_EQ(shown["MIDDLE"], "");
    EXPECT_EQ(shown["USEREXPIRATION"], "");
    EXPECT_EQ(shown["USERMONTHBYTE"], 0);
    // NAME is put together from other keys and import refuses it; showing it would make the output
    // unfit to be imported again.
    EXPECT_FALSE(shown.contains("NAME"));
  }
}

TEST_P(Records, OneObjectStandsForAnArrayOfOneAndTextsAreCutToTheirWidths) {
  // The numbers are the largest that their keys take, 65535 for 16 bits and 4294967295 for 32, and
  // both texts are too long on purpose.
  const Outcome imported = import_users(
      R"({"ID": 4294967295, "FIRST": "Bartholomew-Maximilian", "STATE": "OSLO", "USERTOTALCALL": 65535, "USERBALANCE": 4294967295})");
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
  EXPECT_EQ(imported.out, "");
  const nlohmann::json shown = user(4294967295u);
  // The name has 22 characters and loses its last three, "ian". The import still succeeds: user
  // texts are cut, while settings refuse a text that is too long.
  EXPECT_EQ(shown["FIRST"], "Bartholomew-Maximil");  // 19 characters
  EXPECT_EQ(shown["STATE"], "OS");
  EXPECT_EQ(shown["USERTOTALCALL"], 65535);
  // The top half of the unsigned range has to survive storage; read back through a signed 32-bit
  // number, this value would come out as -1.
  EXPECT_EQ(shown["USERBALANCE"], 4294967295u);
}

TEST_P(Records, ImportingAnIdAgainReplacesTheWholeRecord) {
  ASSERT_EQ(import_users(R"({"ID": 7, "FIRST": "Ann", "CITY": "Oslo"})").exit_code, 0);
  ASSERT_EQ(import_users(R"({"ID": 7, "FIRST": "Anna"})").exit_code, 0);
  EXPECT_EQ(user(7)["FIRST"], "Anna");
  // CITY was not in the second file, so it goes back to empty instead of keeping "Oslo". Settings
  // work the other way: keys left out of their file stay as they were.
  EXPECT_EQ(user(7)["CITY"], "");
}

// One bad file: id names the test, json is the whole text of the file, and fragment must occur
// somewhere in the error. The struct holds bare pointers, so a text made at run time needs a
// string that outlives the table.
struct ImportErrorCase {
  const char* id;
  const char* json;
  const char* fragment;
};

// Files made here: nesting far past the bound, and a key of megabytes.
const std::string kDeepUsers = R"([{"ID": 1}, {"ID": 2, "FIRST": )" + nested_arrays(100000) + "}]";
// This string and its neighbours must stay above the tables that take their c_str(): objects in
// one source file are initialised in the order they are defined, and a table placed first would
// read a string not yet built.
const std::string kDeepSettings = R"({"SYSTEMNAME": )" + nested_arrays(100000) + "}";
// The key is 3,000,000 bytes long, so an error that quoted it in full would be megabytes too; the
// table expects a shortened key and its size.
const std::string kLongKey = R"([{"ID": 1}, {"ID": 2, ")" + std::string(3'000'000, 'K') + R"(": 1}])";

// Each file starts with a good record where it can, to show that a bad file
// imports nothing at all.
const ImportErrorCase kUserImportErrors[] = {
    // clang-format off
    {"unknown_key",     R"([{"ID": 1}, {"ID": 2, "FIRSTNAME": "Ann"}])",  "import.json: record 2 (ID 2): unknown key \"FIRSTNAME\""},
    {"name_is_derived", R"([{"ID": 1}, {"ID": 2, "NAME": "Ann Lee"}])",   "record 2 (ID 2): NAME is made of FIRST, MIDDLE and LAST"},
    {"missing_id",      R"([{"ID": 1}, {"FIRST": "Ann"}])",               "record 2: ID is missing"},
    {"text_as_number",  R"([{"ID": 1}, {"ID": 2, "FIRST": 5}])",          "record 2 (ID 2): FIRST: wants a string, not a number"},
    {"number_as_text",  R"([{"ID": 1}, {"ID": 2, "USERBALANCE": "10"}])", "USERBALANCE: wants a whole number from 0 to 4294967295, not a string"},
    {"negative_number", R"([{"ID": 1}, {"ID": 2, "USERBALANCE": -1}])",   "USERBALANCE: -1 is out of range"},
    {"u16_overflow",    R"([{"ID": 1}, {"ID": 2, "USERULFILES": 65536}])", "USERULFILES: 65536 is out of range: wants a whole number from 0 to 65535"},
    {"fraction",        R"([{"ID": 1}, {"ID": 2, "USERREVENUE": 1.5}])",  "USERREVENUE: wants a whole number from 0 to 4294967295, not a number with a fraction"},
    {"id_too_large",    R"([{"ID": 1}, {"ID": 4294967296}])",             "record 2: ID: 4294967296 is out of range"},
    {"impossible_date", R"([{"ID": 1}, {"ID": 2, "BIRTH": "1984-02-30"}])", "BIRTH: \"1984-02-30\" is not a date YYYY-MM-DD"},
    {"us_date",         R"([{"ID": 1}, {"ID": 2, "BIRTH": "3/9/1984"}])", "BIRTH: \"3/9/1984\" is not a date"},
    {"date_as_number",  R"([{"ID": 1}, {"ID": 2, "USERLASTCALL": 0}])",   "USERLASTCALL: wants a date"},
    {"id_twice",        R"([{"ID": 1}, {"ID": 1}])",                      "record 2 (ID 1): ID 1 is given in record 1 too"},
    {"key_twice",       R"([{"ID": 1}, {"ID": 2, "FIRST": "Ann", "FIRST": "Bo"}])", "import.json: entry 2: key \"FIRST\" is given twice"},
    {"not_an_object",   R"([{"ID": 1}, 5])",                              "entry 2 is a number, not an object"},
    {"not_records",     R"("ID")",                                        "an array of objects or one object, not a string"},
    {"malformed",       R"([{"ID": 1},])",                                "import.json: malformed JSON"},
    {"nested_deep",     kDeepUsers.c_str(),                               "import.json: malformed JSON: arrays and objects nested more than 64 levels deep"},
    {"number_too_large", R"([{"ID": 1}, {"ID": 2, "USERBALANCE": 1e400}])", "import.json: number overflow parsing '1e400'"},
    {"long_key",        kLongKey.c_str(),                                 "unknown key \"KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK...\" (3000000 bytes)"},
    // clang-format on
};

// Every error line is short and free of the JSON library's own tags.
void expect_one_clear_line(const std::string& err) {
  // The output shown on failure is cut to 400 bytes for the same long-key case, which would
  // otherwise flood the test log.
  EXPECT_EQ(line_count(err), 1) << err.substr(0, 400);
  // rfind with position 0 can match only at the very start, so this asks whether the line begins
  // with the prefix.
  EXPECT_EQ(err.rfind("ventarw: error: ", 0), 0u) << err.substr(0, 400);
  EXPECT_LT(err.size(), 400u) << err.substr(0, 400);
  // The exception texts of nlohmann::json start with a tag in square brackets that holds this
  // word, so finding it means that a library message was passed on raw.
  EXPECT_EQ(err.find("json.exception"), std::string::npos) << err;
}

using ImportErrors = RecordCommands<EngineTest<std::tuple<ImportErrorCase, Engine>>>;
class UserImportErrors : public ImportErrors {};

TEST_P(UserImportErrors, NameTheRecordAndKeyAndImportNothing) {
  // row() is the table's half of the parameter; the engine is the other half, and the fixture's
  // commands already run against it.
  const Outcome imported = import_users(row().json);
  EXPECT_EQ(imported.exit_code, 1);
  expect_one_clear_line(imported.err);
  EXPECT_NE(imported.err.find(row().fragment), std::string::npos)
      << "wanted \"" << row().fragment << "\" in: " << imported.err.substr(0, 400);
  // In most rows user 1 is a good record that comes before the bad one. Finding it would mean that
  // records are stored as they are read, not after the whole file has passed.
  EXPECT_FALSE(has_user(1));
}

// Combine runs each row once on each engine, so a new row in the table needs no other change to be
// tested on both.
INSTANTIATE_TEST_SUITE_P(Cases, UserImportErrors, ::testing::Combine(::testing::ValuesIn(kUserImportErrors), kEngines),
                         case_engine_id<ImportErrorCase>);

TEST_P(Records, SettingsComeBackAsImportedAndAPartialImportKeepsTheRest) {
  const std::string file = std::string(VENTARW_EXAMPLES) + "/registration/settings.json";
  ASSERT_EQ(with_db({"settings", "import"}, {file}).exit_code, 0);
  // Built from the file itself, then filled up with the defaults it leaves out, so the comparison
  // covers the whole set of settings.
  nlohmann::json imported = nlohmann::json::parse(read_bytes(file));
  imported["BROWSER"] = "";  // not in the example's file: they keep their defaults
  imported["CODEPAGE"] = "1252";
  imported["ONCEPERCALLER"] = "";
  imported["SYSOPS"] = "";
  // Compares whole objects: a setting that is missing, or one added later without its default
  // listed above, fails here as well as a wrong value.
  EXPECT_EQ(settings(), imported);
  // 1439 is the last minute of the day, 23 * 60 + 59, and so the largest value that PAGETO takes;
  // the table below has 1440 refused.
  ASSERT_EQ(import_settings(R"({"PAGETO": 1439, "TIMEZONE": "UTC"})").exit_code, 0);
  nlohmann::json changed = imported;
  changed["PAGETO"] = 1439;
  changed["TIMEZONE"] = "UTC";
  EXPECT_EQ(settings(), changed);
}

// A text one byte past its width, for each width.
const std::string kSystemNamePast = R"({"SYSTEMNAME": "Board", "TIMEZONE": ")" + std::string(80, 'z') + "\"}";
// Widths count bytes: 199 fit in CREDITCARD, so 200 is the shortest text that must be refused.
const std::string kCardPast = R"({"SYSTEMNAME": "Board", "CREDITCARD": ")" + std::string(200, 'c') + "\"}";

// Each file changes SYSTEMNAME before its bad key, to show that nothing of it is kept.
const ImportErrorCase kSettingsImportErrors[] = {
    // clang-format off
    {"unknown_key",      R"({"SYSTEMNAME": "Board", "SYSNAME": "x"})",        "import.json: unknown key \"SYSNAME\""},
    {"age_too_large",    R"({"SYSTEMNAME": "Board", "ADULTAGE": 256})",       "ADULTAGE: 256 is out of range: wants a whole number from 0 to 255"},
    {"time_as_text",     R"({"SYSTEMNAME": "Board", "PAGEFROM": "9:00"})",    "PAGEFROM: wants minutes after midnight, a whole number from 0 (0:00) to 1439 (23:59), not a string"},
    {"minutes_past_day", R"({"SYSTEMNAME": "Board", "PAGETO": 1440})",        "PAGETO: 1440 is not a time of day: wants minutes after midnight"},
    {"minutes_negative", R"({"SYSTEMNAME": "Board", "PAGEFROM": -1})",        "PAGEFROM: -1 is not a time of day"},
    {"format_number",    R"({"SYSTEMNAME": "Board", "TIMEFORMAT": 24})",      "TIMEFORMAT: wants a string"},
    {"text_past_width",  kSystemNamePast.c_str(),                             "TIMEZONE: a text of 80 bytes: the setting holds 79"},
    {"card_past_width",  kCardPast.c_str(),                                   "CREDITCARD: a text of 200 bytes: the setting holds 199"},
    {"open_quote",       R"({"SYSTEMNAME": "Board", "TIMEFORMAT": "HH 'o''clock"})", "TIMEFORMAT: \"HH 'o''clock\" leaves a quote open"},
    {"strftime",         R"({"SYSTEMNAME": "Board", "TIMEFORMAT": "%H:%M"})", "TIMEFORMAT: \"%H:%M\" is a strftime format: a picture is written in letters, as HH:mm"},
    {"no_picture",       R"({"SYSTEMNAME": "Board", "SHORTDATEFORMAT": "-- / --"})", "SHORTDATEFORMAT: \"-- / --\" holds no picture letter"},
    {"all_quoted",       R"({"SYSTEMNAME": "Board", "LONGDATEFORMAT": "'dd.MM.yyyy'"})", "LONGDATEFORMAT: \"'dd.MM.yyyy'\" holds no picture letter"},
    {"empty_picture",    R"({"SYSTEMNAME": "Board", "TIMEFORMAT": ""})",      "TIMEFORMAT: \"\" holds no picture letter"},
    {"key_twice",        R"({"SYSTEMNAME": "Board", "SYSTEMNAME": "Harbour"})", "import.json: key \"SYSTEMNAME\" is given twice"},
    {"array",            R"([{"SYSTEMNAME": "Board"}])",                      "settings are one object, not an array"},
    {"nested_deep",      kDeepSettings.c_str(),                               "import.json: malformed JSON: arrays and objects nested more than 64 levels deep"},
    {"number_too_large", R"({"SYSTEMNAME": "Board", "ADULTAGE": 1e400})",     "import.json: number overflow parsing '1e400'"},
    // clang-format on
};

class SettingsImportErrors : public ImportErrors {};

TEST_P(SettingsImportErrors, NameTheKeyAndChangeNothing) {
  // Into a database that is not there, a bad file makes none.
  const Outcome first = import_settings(row().json);
  EXPECT_EQ(first.exit_code, 1);
  // The file has to be checked before the database is opened for writing, or a bad import would
  // leave an empty database behind.
  EXPECT_FALSE(database_made()) << first.err;
  // Now there is a database with a known name in it, so the second try shows that a bad file
  // changes nothing that was already stored.
  ASSERT_EQ(import_settings(R"({"SYSTEMNAME": "Before"})").exit_code, 0);
  const Outcome imported = import_settings(row().json);
  EXPECT_EQ(imported.exit_code, 1);
  expect_one_clear_line(imported.err);
  EXPECT_NE(imported.err.find(row().fragment), std::string::npos)
      << "wanted \"" << row().fragment << "\" in: " << imported.err;
  // Most of the bad files set SYSTEMNAME to "Board" ahead of the key that fails, so "Before" means
  // that the good part was not kept either.
  EXPECT_EQ(settings()["SYSTEMNAME"], "Before");
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsImportErrors,
                         ::testing::Combine(::testing::ValuesIn(kSettingsImportErrors), kEngines),
                         case_engine_id<ImportErrorCase>);

TEST_F(RecordsOnAFile, ImportingAFolderSaysItIsAFolder) {
  const std::string folder = work.native("import");
  // A folder can often be opened like a file and fails only when read, so the command has to tell
  // the two apart to give a useful message.
  std::filesystem::create_directories(folder);
  for (const char* group : {"users", "settings"}) {
    const Outcome imported = with_db({group, "import"}, {folder});
    EXPECT_EQ(imported.exit_code, 1) << group;
    expect_one_clear_line(imported.err);
    // The whole text is compared here, so the line can carry nothing from the system or the JSON
    // library besides these words.
    EXPECT_EQ(imported.err, "ventarw: error: " + folder + ": is a folder, not a JSON file\n") << group;
  }
}

TEST_P(Records, PasswdFromAPipeStoresAnArgon2idHashAndShowsNothingOfIt) {
  ASSERT_EQ(import_users(R"({"ID": 57, "FIRST": "Ann"})").exit_code, 0);
  const std::string password = "correct horse 57";
  // The third argument is what the command reads on standard input. The newline ends the line and
  // is not part of the password: the check below verifies the hash without it.
  const Outcome set = with_db({"users", "passwd"}, {"--id", "57"}, password + "\n");
  ASSERT_EQ(set.exit_code, 0) << set.err;
  EXPECT_EQ(set.out, "");
  // Read straight from the table, since the point of the test is that no command shows the hash.
  const std::string hash = query_text("SELECT hash FROM passwords WHERE user_id = 57");
  ASSERT_EQ(hash.rfind("$argon2id$", 0), 0u);
  // sodium_init gives 0 the first time, 1 when the library is already set up and -1 on failure, so
  // only a negative result is an error.
  ASSERT_EQ(sodium_init() >= 0, true);
  EXPECT_EQ(crypto_pwhash_str_verify(hash.c_str(), password.c_str(), password.size()), 0);
  // The wrong password has the same 16 characters except the last, so the hash must depend on the
  // whole text. A result of 0 would mean a match.
  EXPECT_NE(crypto_pwhash_str_verify(hash.c_str(), "correct horse 58", 16), 0);
  EXPECT_EQ(set.err.find(password), std::string::npos);
  EXPECT_EQ(set.err.find(hash), std::string::npos);
  EXPECT_EQ(user(57).dump().find("argon2"), std::string::npos);
  // Only SQLite keeps its data in files that the test can read. The write-ahead log is searched
  // too, because a fresh change may be there and not yet in the main file.
  if (engine() == Engine::Sqlite) {
    for (const char* file : {"ventarw.db", "ventarw.db-wal"})
      EXPECT_EQ(read_bytes(work.native(file)).find(password), std::string::npos) << file;
  }
}

TEST_P(Records, PasswdRefusesAnUnknownUserAndAnEmptyPassword) {
  ASSERT_EQ(import_users(R"({"ID": 57})").exit_code, 0);
  // A usable password is piped in, so the unknown user is the only reason to refuse.
  const Outcome unknown = with_db({"users", "passwd"}, {"--id", "58"}, "secret\n");
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_NE(unknown.err.find("no user 58"), std::string::npos) << unknown.err;
  // The user exists this time and standard input is empty, so the missing password is the only
  // reason left.
  const Outcome empty = with_db({"users", "passwd"}, {"--id", "57"}, "");
  EXPECT_EQ(empty.exit_code, 1);
  EXPECT_NE(empty.err.find("no password"), std::string::npos) << empty.err;
  // Neither refusal may leave a row, not even one for the user who exists.
  EXPECT_EQ(query_text("SELECT count(*) FROM passwords"), "0");
}

TEST_F(RecordsOnAFile, AWritingCommandCreatesTheDatabaseWithItsSchemaInTheCurrentFolderByDefault) {
  // No --db is given here or in the show below, so both have to settle on the same default file in
  // the folder they run in.
  const Outcome imported = ventarw({"settings", "import", work.write("settings.json", R"({"TIMEZONE": "CET"})")});
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
  EXPECT_TRUE(std::filesystem::exists(work.native("ventarw.db")));
  const Outcome shown = ventarw({"settings", "show"});
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  // ADULTAGE was not in the imported file: 18 is the default that a new database gives.
  EXPECT_EQ(nlohmann::json::parse(shown.out)["ADULTAGE"], 18);
  EXPECT_EQ(nlohmann::json::parse(shown.out)["TIMEZONE"], "CET");
}

struct ReadingCase {
  const char* id;
  std::vector<std::string> args;  // {db} stands for the database named
  const char* making;             // the command the error offers
};

// Every command that only reads the database, or changes what must be in it
// already: a missing database is an error, and none is left behind. On a
// server, a database that holds no board yet is the missing one.
const ReadingCase kReadingCommands[] = {
    // clang-format off
    {"users_show",      {"users", "show", "--id", "1", "--db", "{db}"}, "`ventarw users import FILE --db {db}`"},
    {"users_list",      {"users", "list", "--db", "{db}"},              "`ventarw users import FILE --db {db}`"},
    {"users_passwd",    {"users", "passwd", "--id", "1", "--db", "{db}"}, "`ventarw users import FILE --db {db}`"},
    {"settings_show",   {"settings", "show", "--db", "{db}"},           "`ventarw settings import FILE --db {db}`"},
    {"preview",         {"preview", "--db", "{db}", "--drive", "C={work}", "C:\\A.DLG"}, "`ventarw users import FILE --db {db}`"},
    // clang-format on
};
// The default database is a file.
const ReadingCase kDefaultDatabaseReading[] = {
    {"default_db", {"users", "show", "--id", "1"}, "`ventarw users import FILE`"},
};

class ReadingCommands : public RecordCommands<EngineTest<std::tuple<ReadingCase, Engine>>> {};

TEST_P(ReadingCommands, NeverCreateADatabase) {
  const ReadingCase& c = row();
  // A relative name, as typed: the error names it and where it was looked for.
  const std::string name = engine() == Engine::Postgres        ? db
                           : std::string(c.id) == "default_db" ? "ventarw.db"
                                                               : "missing.db";
  std::vector<std::string> args;
  for (std::string arg : c.args) {
    if (arg == "{db}") arg = name;
    if (arg == "C={work}") arg = "C=" + work.path().string();
    args.push_back(arg);
  }
  std::string making = c.making;
  // The row for the default file has no {db} in its hint, so the search may find nothing. One
  // replacement is enough for the others, and 4 is the length of "{db}".
  if (const std::size_t at = making.find("{db}"); at != std::string::npos) making.replace(at, 4, name);
  // The piped text is there for users passwd, which would otherwise have a second reason to fail;
  // the other commands get it as well.
  const Outcome ran = ventarw(args, "secret\n");
  EXPECT_EQ(ran.exit_code, 1) << ran.err;
  EXPECT_EQ(ran.out, "");
  expect_one_clear_line(ran.err);
  // The file's message gives both the name as typed and the full path, which helps when the
  // command was started in the wrong folder.
  const std::string why = engine() == Engine::Postgres ? "database " + shown_name(db) + " holds no board yet"
                                                       : "database " + name + " (" + work.native(name) +
                                                             ") does not exist: make it with " + making;
  EXPECT_NE(ran.err.find(why), std::string::npos) << ran.err;
  // The test itself writes nothing into the work folder, so whatever is found there was made by
  // the command, a journal or log of SQLite included.
  for (const auto& entry : std::filesystem::directory_iterator(work.path()))
    ADD_FAILURE() << "left behind: " << entry.path().filename();
  // A server leaves no file to look for, so the fixture is asked instead whether a board was made
  // there.
  if (engine() == Engine::Postgres) {
    EXPECT_FALSE(database_made());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadingCommands, ::testing::Combine(::testing::ValuesIn(kReadingCommands), kEngines),
                         case_engine_id<ReadingCase>);
// Run on SQLite alone: without --db the program uses a file, so there is no server form of this
// row.
INSTANTIATE_TEST_SUITE_P(DefaultFile, ReadingCommands,
                         ::testing::Combine(::testing::ValuesIn(kDefaultDatabaseReading),
                                            ::testing::Values(Engine::Sqlite)),
                         case_engine_id<ReadingCase>);

TEST_P(Records, ListGivesEveryRecordInIdOrderAsImportTakesIt) {
  // Given as 9 and then 2, so the order checked below cannot come from the order of import.
  ASSERT_EQ(import_users(R"([{"ID": 9, "FIRST": "Ida"}, {"ID": 2, "FIRST": "Bo", "BIRTH": "1984-03-09"}])").exit_code,
            0);
  const Outcome listed = with_db({"users", "list"}, {});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  const nlohmann::json records = nlohmann::json::parse(listed.out);
  ASSERT_EQ(records.size(), 2u);
  // Each entry must equal what users show gives for that ID, which ties the two outputs to one
  // form.
  EXPECT_EQ(records[0], user(2));
  EXPECT_EQ(records[1], user(9));
  // Imported into another database, the list makes the same records.
  const std::string other = work.native("other.db");
  // The copy goes to an SQLite file on either engine, so in the server's case the records also
  // move from one engine to the other. The output is imported unedited.
  ASSERT_EQ(ventarw({"users", "import", "--db", other, work.write("list.json", listed.out)}).exit_code, 0);
  // Compares the text and not the parsed JSON, so key order and layout have to come out the same
  // too.
  EXPECT_EQ(ventarw({"users", "list", "--db", other}).out, listed.out);
  // An empty database lists an empty array.
  const std::string empty = work.native("empty.db");
  // Importing an empty object is the way to get a database that has its tables but no users.
  ASSERT_EQ(ventarw({"settings", "import", "--db", empty, work.write("none.json", "{}")}).exit_code, 0);
  EXPECT_EQ(nlohmann::json::parse(ventarw({"users", "list", "--db", empty}).out), nlohmann::json::array());
}

// A run that changes records, on either engine: the answers and the records
// as the registration example expects them.
TEST_P(Records, TheRegistrationRunStoresItsAnswersAndChangesTheRecords) {
  use_example("registration");
  const Outcome ran = run_slot({"--answers", drive_c + "/answers.json", "--now", "2026-12-22T14:05:00"},
                               "C:\\REGISTER.DLG,C:\\REGISTER.RES");
  ASSERT_EQ(ran.exit_code, 0) << ran.err;
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, "");
  EXPECT_EQ(read_bytes(drive_c + "/ANSWERS.TXT"), expected("registration", "ANSWERS.TXT"));
  const nlohmann::json after = user(57);
  EXPECT_EQ(after["FIRST"], "Ann");
  EXPECT_EQ(after["CITY"], "Springfield");
  EXPECT_EQ(after["USERBALANCE"], 35);
  EXPECT_EQ(user(102)["USERBALANCE"], 140);
  // The run changes records in place: the example brings two users, and there must still be two.
  EXPECT_EQ(query_text("SELECT count(*) FROM users"), "2");
}

// Messages name the database as given, a server address without its password.
TEST_P(Records, MessagesNameTheDatabaseWithoutItsPassword) {
  // The second record has nothing but an ID, and it counts as one of the two in the message.
  const Outcome imported = import_users(R"([{"ID": 57, "FIRST": "Ann"}, {"ID": 9}])");
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
  EXPECT_EQ(imported.err, "ventarw: 2 user records imported into " + shown_name(db) + "\n");
  const Outcome unknown = with_db({"users", "show"}, {"--id", "58"});
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_NE(unknown.err.find("no user 58 in " + shown_name(db)), std::string::npos) << unknown.err;
  const Outcome settings = import_settings("{}");
  EXPECT_EQ(settings.err, "ventarw: settings imported into " + shown_name(db) + "\n");
  if (engine() == Engine::Postgres) {
    // The checks above compare with shown_name on both sides and would pass even if it let the
    // password through. This one pins the form: the user name stays and *** takes the place of the
    // password.
    EXPECT_EQ(shown_name(db).rfind("postgresql://ventarw:***@", 0), 0u) << db;
  }
}

TEST_F(RecordsOnAFile, HintsNameTheDatabaseThatWasUsed) {
  // Columns: id, --db, what the hint says to type.
  struct Case {
    const char* id;
    std::string db;
    std::string hint;
  };
  // The first row passes --db with the default name and expects the hint without it. In the last,
  // the name holds a space and an apostrophe, so the hint must quote it for the shell: the quote
  // is closed, \' added, and a new quote opened.
  const Case cases[] = {
      // clang-format off
      {"default", "ventarw.db",            "`ventarw users import FILE`"},
      {"named",   "board.db",              "`ventarw users import FILE --db board.db`"},
      {"spaces",  "my board's.db",         "`ventarw users import FILE --db 'my board'\\''s.db'`"},
      // clang-format on
  };
  for (const Case& c : cases) {
    // Makes the database without any users, so that the run gets past opening it and stops at the
    // user it needs.
    ASSERT_EQ(ventarw({"settings", "import", "--db", c.db, work.write("none.json", "{}")}).exit_code, 0) << c.id;
    // Neither script exists, yet the exact text below has no word of them: the lack of users is
    // reported first and alone.
    const Outcome ran = ventarw({"run", "--db", c.db, "C:\\A.DLG,C:\\A.RES"});
    EXPECT_EQ(ran.exit_code, 1) << c.id;
    EXPECT_EQ(ran.err, "ventarw: error: " + c.db + " holds no users: import some with " + c.hint + "\n") << c.id;
  }
}

TEST_P(Records, APictureLetterThatMostLikelyMeansAnotherPartImportsWithAWarning) {
  // Columns: id, key, picture, the warning after "KEY: ".
  struct Case {
    const char* id;
    const char* key;
    const char* picture;
    const char* warning;
  };
  const Case cases[] = {
      // clang-format off
      {"month_in_time",  "TIMEFORMAT",      "h:MM tt",      "\"h:MM tt\": M is the month: minutes are m (h:mm)"},
      {"minute_in_date", "SHORTDATEFORMAT", "dd.mm.yyyy",   "\"dd.mm.yyyy\": m is the minute: the month is M (d.M.yyyy)"},
      {"upper_year",     "LONGDATEFORMAT",  "d MMMM YYYY",  "\"d MMMM YYYY\": Y stands as it is: the year is yyyy"},
      // clang-format on
  };
  for (const Case& c : cases) {
    // Joined by hand, which works because no picture in the table holds a double quote or a
    // backslash.
    const std::string json = std::string("{\"") + c.key + "\": \"" + c.picture + "\"}";
    const Outcome imported = import_settings(json);
    EXPECT_EQ(imported.exit_code, 0) << c.id << ": " << imported.err;
    // Only the start is compared, because the usual line about the settings being imported may
    // follow the warning.
    EXPECT_EQ(imported.err.rfind(
                  "ventarw: warning: " + work.native("import.json") + ": " + c.key + ": " + c.warning + "\n", 0),
              0u)
        << c.id << ": " << imported.err;
    // The picture is stored as it was given. The warning suggests another spelling but changes
    // nothing.
    EXPECT_EQ(settings()[c.key], c.picture) << c.id;
  }
  // The same letters in quotes, and the right ones, say nothing.
  for (const char* json :
       {R"({"TIMEFORMAT": "HH:mm 'Min'"})", R"({"SHORTDATEFORMAT": "d.M.yyyy", "TIMEFORMAT": "h:mm:ss tt"})"}) {
    const Outcome imported = import_settings(json);
    EXPECT_EQ(imported.exit_code, 0) << json;
    // In "HH:mm 'Min'" the capital M stands inside quotes and is plain text, so it must not be
    // taken for the month.
    EXPECT_EQ(imported.err.find("warning"), std::string::npos) << json << ": " << imported.err;
  }
}

// Every text setting, those added later too, refuses a text that it cannot
// hold instead of keeping its start.
TEST_P(Records, EveryTextSettingRefusesATextPastItsWidth) {
  // An empty import makes the database, so settings() has all keys with their defaults to go
  // through.
  ASSERT_EQ(import_settings("{}").exit_code, 0);
  const std::string long_text(5000, 'w');
  const nlohmann::json all = settings();
  for (const auto& [key, value] : all.items()) {
    // Number settings have no width; their ranges are covered by the table of import errors.
    if (!value.is_string()) continue;
    // One key at a time, so an error can only be about the setting under test.
    const Outcome imported = import_settings(nlohmann::json{{key, long_text}}.dump());
    EXPECT_EQ(imported.exit_code, 1) << key;
    // The picture settings are held to this message too: their length has to be reported before
    // anything about the letters in them. The width is left open, as it differs between settings.
    EXPECT_NE(imported.err.find(key + ": a text of 5000 bytes: the setting holds "), std::string::npos) << imported.err;
  }
}

TEST_F(RecordsOnAFile, HelpAndVersionGoToStandardOutput) {
  const Outcome help = ventarw({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* word : {"run", "users", "settings"}) EXPECT_NE(help.out.find(word), std::string::npos) << word;
  const Outcome run_help = ventarw({"run", "--help"});
  EXPECT_EQ(run_help.exit_code, 0);
  // The list has to be extended by hand when run gains an option; a new one that is missing from
  // the help would not be noticed here.
  for (const char* option :
       {"--plugin", "--user", "--answers", "--trace", "--now", "--drive", "--module-dir", "--db", "ARGLINE"})
    EXPECT_NE(run_help.out.find(option), std::string::npos) << option;
  const Outcome version = ventarw({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  // Checks just the name at the start, so the test does not need a change with each release.
  EXPECT_EQ(version.out.rfind("ventarw ", 0), 0u) << version.out;
}

}  // namespace
