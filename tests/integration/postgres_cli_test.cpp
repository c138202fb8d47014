// ventarw with --db postgresql://...: the commands that open a database work
// on a server's database as on a file, and the address's password shows in
// no output.
#include "tests/integration/ventarw_fixture.h"
#include "tests/support/postgres_schema.h"

namespace {

// Runs the command-line program against a real PostgreSQL server and checks that it behaves there
// as on a file. The fixture puts a marker password into the test server's address before each
// test, and the tests pass what the program prints through checked(), which fails if the marker
// turns up on either stream. What a command stored is read back through further commands or by SQL
// in the fixture's own schema, which must be empty at the start of a test.
constexpr const char* kRegistration = "C:\\REGISTER.DLG,C:\\REGISTER.RES";
constexpr const char* kPassword = "pw-never-shown-57";

class OnServer : public VentarwRun {
 protected:
  void SetUp() override {
    // The test server trusts its connections, so the password is carried and ignored.
    const std::string address = schema.address();
    const std::size_t user_end = address.find('@');
    ASSERT_NE(user_end, std::string::npos) << address;
    db = address.substr(0, user_end) + ":" + kPassword + address.substr(user_end);
  }
  // The outcome, after checking that nothing of the password shows in it.
  Outcome checked(const Outcome& outcome) const {
    // EXPECT, not ASSERT, because an ASSERT cannot be used in a function that returns a value. The
    // outcome is handed back unchanged, so a call can be wrapped in place.
    EXPECT_EQ(outcome.out.find(kPassword), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.err.find(kPassword), std::string::npos) << outcome.err;
    return outcome;
  }

  PostgresSchema schema;
};

TEST_F(OnServer, TheRegistrationRunStoresItsAnswersAsOnAFile) {
  use_example("registration");
  const Outcome ran =
      checked(run_slot({"--answers", drive_c + "/answers.json", "--now", "2026-12-22T14:05:00"}, kRegistration));
  ASSERT_EQ(ran.exit_code, 0) << ran.err;
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, "");
  EXPECT_EQ(read_bytes(drive_c + "/ANSWERS.TXT"), expected("registration", "ANSWERS.TXT"));
  const nlohmann::json after = user(57);
  EXPECT_EQ(after["FIRST"], "Ann");
  EXPECT_EQ(after["USERBALANCE"], 35);
  EXPECT_EQ(user(102)["USERBALANCE"], 140);
  // A users table in this schema shows that the run worked on the server and not on some local
  // file.
  EXPECT_TRUE(schema.query_text("SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema() "
                                "AND table_name = 'users'") == "1");
}

TEST_F(OnServer, UsersAndSettingsGoInAndComeBack) {
  work.write("users.json", R"([{"ID": 57, "FIRST": "Ann", "USERBALANCE": 25}, {"ID": 9, "CITY": "Nome"}])");
  const Outcome imported = checked(with_db({"users", "import"}, {work.native("users.json")}));
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
  EXPECT_NE(imported.err.find("2 user records imported into postgresql://ventarw:***@"), std::string::npos)
      << imported.err;
  const Outcome listed = checked(with_db({"users", "list"}, {}));
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  // With exceptions off, malformed output gives a discarded value of size 1, so the next line
  // fails and prints the listing instead of the test throwing.
  const nlohmann::json records = nlohmann::json::parse(listed.out, nullptr, false);
  ASSERT_EQ(records.size(), 2u) << listed.out;
  // ID 9 was imported after 57 but is listed first, because the list is in ID order.
  EXPECT_EQ(records[0]["CITY"], "Nome");
  EXPECT_EQ(records[1]["FIRST"], "Ann");

  const Outcome passwd = checked(with_db({"users", "passwd"}, {"--id", "57"}, "correct horse 57\n"));
  ASSERT_EQ(passwd.exit_code, 0) << passwd.err;
  EXPECT_EQ(schema.query_text("SELECT left(hash, 10) FROM passwords WHERE user_id = 57"), "$argon2id$");
  const Outcome unknown = checked(with_db({"users", "show"}, {"--id", "58"}));
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_NE(unknown.err.find("no user 58 in postgresql://ventarw:***@"), std::string::npos) << unknown.err;

  work.write("settings.json", R"({"SYSTEMNAME": "Harbour Lights BBS", "PAGETO": 1439})");
  ASSERT_EQ(checked(with_db({"settings", "import"}, {work.native("settings.json")})).exit_code, 0);
  const Outcome shown = checked(with_db({"settings", "show"}, {}));
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  const nlohmann::json settings = nlohmann::json::parse(shown.out, nullptr, false);
  EXPECT_EQ(settings["SYSTEMNAME"], "Harbour Lights BBS");
  EXPECT_EQ(settings["PAGETO"], 1439);
}

// A reading command on a database that holds no board makes none, and says so.
TEST_F(OnServer, AReadingCommandOnAnEmptyDatabaseMakesNothing) {
  const std::vector<std::vector<std::string>> kReadingCommands = {
      {"users", "list"}, {"users", "show", "--id", "1"}, {"settings", "show"}};
  for (const std::vector<std::string>& command : kReadingCommands) {
    SCOPED_TRACE(command[0] + " " + command[1]);
    const Outcome read = checked(with_db(command, {}));
    EXPECT_EQ(read.exit_code, 1);
    EXPECT_NE(read.err.find("holds no board yet"), std::string::npos) << read.err;
  }
  // Counted after the three commands, so a table left by one of them fails here even if its error
  // message was right.
  EXPECT_EQ(schema.query_text("SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema()"),
            "0");
}

}  // namespace
