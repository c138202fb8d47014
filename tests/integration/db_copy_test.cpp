// `ventarw db copy FROM TO`: a board copied between an SQLite file and a
// PostgreSQL server's database, either way, keeps every field of every
// record, every setting and every password hash byte for byte; a TO that
// holds a board, one database named twice, a missing FROM and a bad address
// are refused with TO as it was; and a TO whose server goes away in the
// middle of the copy keeps nothing of it.
#include "emulator/core/host_date.h"
#include "emulator/store/postgres_store.h"
#include "emulator/store/sqlite_store.h"
#include "tests/integration/engine_fixture.h"

#include <sodium.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>

namespace {

using ventarw::DatabaseStore;
using ventarw::Settings;
using ventarw::UserRecord;

// A record with every field set to a value of its own, as large as the
// field allows, its texts full width in bytes from 128 up (letters of the
// code page, not ASCII), so that a column mixed up, narrowed or re-encoded
// shows.
UserRecord full_record(std::uint32_t id) {
  UserRecord record;
  std::uint32_t n = 0;
  for (const ventarw::UserField& field : ventarw::kUserFields) {
    ++n;
    switch (field.kind) {
      case ventarw::UserFieldKind::Key:
        record.*field.u32 = id;
        break;
      case ventarw::UserFieldKind::Text:
        (record.*field.text).clear();
        for (std::size_t i = 0; i < field.width; ++i) record.*field.text += static_cast<char>(0xC0 + (n + i) % 64);
        break;
      case ventarw::UserFieldKind::U32:
        record.*field.u32 = 4294967295u - n;
        break;
      case ventarw::UserFieldKind::U16:
        record.*field.u16 = static_cast<std::uint16_t>(65535u - n);
        break;
      case ventarw::UserFieldKind::Date:
        record.*field.u32 =
            ventarw::encode_host_date(ventarw::DateTime{static_cast<std::uint16_t>(1950 + n), 12, 31, 0, 0, 0});
        break;
    }
  }
  return record;
}

// Every setting away from its default: texts full width in high bytes,
// numbers at their largest.
Settings full_settings() {
  Settings settings;
  for (const ventarw::SettingField& field : ventarw::kSettingFields) {
    if (field.text != nullptr) {
      (settings.*field.text).clear();
      for (std::size_t i = 0; i < field.width; ++i) settings.*field.text += static_cast<char>(0x80 + i % 128);
    } else if (field.u16 != nullptr) {
      settings.*field.u16 = 65535;
    } else {
      settings.*field.u8 = 255;
    }
  }
  return settings;
}

std::unique_ptr<DatabaseStore> open_board(const std::string& db) {
  return ventarw::open_database_store(db, ventarw::StoreOpen::Existing);
}

constexpr const char* kPassword = "copied horse 57";
constexpr const char* kOtherHash = "$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$a-hash-made-elsewhere";

class DbCopy : public VentarwRun {
 protected:
  void SetUp() override { secret = kServerPassword; }

  // A schema of its own on the test server, its address with a password.
  std::string server_database() {
    schemas_.push_back(std::make_unique<PostgresSchema>());
    return with_password(schemas_.back()->address());
  }
  PostgresSchema& last_schema() { return *schemas_.back(); }

  std::string database_on(Engine engine, const std::string& file) {
    return engine == Engine::Postgres ? server_database() : work.native(file);
  }

  Outcome copy(const std::string& from, const std::string& to) const { return ventarw({"db", "copy", from, to}); }

  // What a database shows to the reading commands: the records and the
  // settings, or the errors that say it holds none.
  std::string shown_board(const std::string& board) const {
    const Outcome users = ventarw({"users", "list", "--db", board});
    const Outcome settings = ventarw({"settings", "show", "--db", board});
    return users.out + users.err + settings.out + settings.err;
  }

 private:
  std::vector<std::unique_ptr<PostgresSchema>> schemas_;
};

// Two pages of one application and a page of another, every text of them
// beyond ASCII, so that a column mixed up or re-encoded shows.
std::vector<ventarw::AnswerSet> answer_sets() {
  std::vector<ventarw::AnswerSet> sets(3);
  for (std::size_t n = 0; n < sets.size(); ++n) {
    ventarw::AnswerSet& set = sets[n];
    set.id = static_cast<std::int64_t>(n + 1);
    set.run = n < 2 ? "run-one" : "run-two";
    set.page = n < 2 ? static_cast<std::uint32_t>(n + 1) : 1;
    set.questionnaire = "C:\\SÜRVEY.DLG,C:\\SÜRVEY.RES";
    set.dialog_script = "C:\\SÜRVEY.DLG";
    set.user_id = n < 2 ? 57 : 4294967295u;
    set.answered = "2027-01-0" + std::to_string(n + 1) + "T10:11:12";
    set.line = n == 0 ? "web" : "ssh";
    set.controls = {{1, "edit box", "Námé", "Zoë\r\n\"quoted\"", false, false, 0, {}},
                    {2, "check box", "Ja", "", true, false, 0, {}},
                    {3, "list box", "Hobby", "", false, true, 0, {{0, "Ärger"}, {4, "Żagle"}}},
                    {4, "radio button", "Wie?", "Über Freunde", true, false, 4, {}}};
    set.files = {{"C:\\RESULTS\\57." + std::to_string(n + 1), true}, {"C:\\ÄLL.TXT", false}};
  }
  return sets;
}

// The records, settings, hashes and answer sets of one database against another's.
void expect_same_board(const std::string& copied, const std::vector<UserRecord>& records, const Settings& settings,
                       const std::map<std::uint32_t, std::string>& hashes) {
  const std::unique_ptr<DatabaseStore> store = open_board(copied);
  EXPECT_EQ(store->answer_sets(), answer_sets());
  std::vector<std::uint32_t> ids;
  for (const UserRecord& record : records) ids.push_back(record.ID);
  EXPECT_EQ(store->user_ids(), ids);
  for (const UserRecord& record : records) {
    const std::optional<UserRecord> found = store->find_user(record.ID);
    ASSERT_TRUE(found.has_value()) << record.ID;
    for (const ventarw::UserField& field : ventarw::kUserFields) {
      if (field.text != nullptr)
        EXPECT_EQ((*found).*field.text, record.*field.text) << field.name << " of " << record.ID;
      else if (field.u32 != nullptr)
        EXPECT_EQ((*found).*field.u32, record.*field.u32) << field.name << " of " << record.ID;
      else
        EXPECT_EQ((*found).*field.u16, record.*field.u16) << field.name << " of " << record.ID;
    }
    EXPECT_EQ(store->password_hash(record.ID),
              hashes.count(record.ID) != 0 ? std::optional<std::string>(hashes.at(record.ID)) : std::nullopt)
        << record.ID;
  }
  EXPECT_TRUE(store->load_settings() == settings);
}

struct Route {
  const char* id;
  Engine from;    // the board's first database
  Engine middle;  // the database it is copied to, and from which it comes back
};

const Route kRoutes[] = {
    // clang-format off
    {"file_to_server_and_back", Engine::Sqlite,   Engine::Postgres},
    {"server_to_file_and_back", Engine::Postgres, Engine::Sqlite},
    {"file_to_file_and_back",   Engine::Sqlite,   Engine::Sqlite},
    // clang-format on
};

class CopyRoutes : public DbCopy, public ::testing::WithParamInterface<Route> {};

TEST_P(CopyRoutes, ThereAndBackKeepEveryFieldSettingHashAndAnswerSet) {
  const Route& route = GetParam();
  const std::string origin = database_on(route.from, "origin.db");
  const std::vector<UserRecord> records = {full_record(1), full_record(57), full_record(4294967295u), UserRecord{}};
  std::vector<UserRecord> sorted = records;  // ID 0, the record with every field at its default, comes first
  std::sort(sorted.begin(), sorted.end(), [](const UserRecord& a, const UserRecord& b) { return a.ID < b.ID; });
  const Settings settings = full_settings();
  {
    const std::unique_ptr<DatabaseStore> store = ventarw::open_database_store(origin);
    store->save_users(records);
    store->save_settings(settings);
    store->save_password_hash(4294967295u, kOtherHash);
    for (const ventarw::AnswerSet& set : answer_sets()) store->save_answer_set(set);
  }
  ASSERT_EQ(ventarw({"users", "passwd", "--db", origin, "--id", "57"}, std::string(kPassword) + "\n").exit_code, 0);
  std::map<std::uint32_t, std::string> hashes = {{4294967295u, kOtherHash}};
  hashes[57] = *open_board(origin)->password_hash(57);

  const std::string middle = database_on(route.middle, "middle.db");
  const std::string back = database_on(route.from, "back.db");
  const Outcome there = copy(origin, middle);
  ASSERT_EQ(there.exit_code, 0) << there.err;
  EXPECT_EQ(there.out, "");
  EXPECT_EQ(there.err, "ventarw: copied 4 user records, " + std::to_string(std::size(ventarw::kSettingFields)) +
                           " settings, 2 password hashes and 3 answer sets from " + shown_name(origin) + " into " +
                           shown_name(middle) + "\n");
  const Outcome back_again = copy(middle, back);
  ASSERT_EQ(back_again.exit_code, 0) << back_again.err;
  expect_same_board(middle, sorted, settings, hashes);
  expect_same_board(back, sorted, settings, hashes);

  // The copied hash signs the caller in: it checks the password set at the origin.
  const std::optional<std::string> hash = open_board(back)->password_hash(57);
  ASSERT_TRUE(hash.has_value());
  ASSERT_GE(sodium_init(), 0);
  EXPECT_EQ(crypto_pwhash_str_verify(hash->c_str(), kPassword, std::strlen(kPassword)), 0);
  EXPECT_NE(crypto_pwhash_str_verify(hash->c_str(), "copied horse 58", 15), 0);
  // FROM is only read: the origin holds what it held.
  expect_same_board(origin, sorted, settings, hashes);
}

INSTANTIATE_TEST_SUITE_P(Routes, CopyRoutes, ::testing::ValuesIn(kRoutes), case_id<Route>);

// A refused copy. FROM and TO are written with the names of the databases
// the case prepares: {board} a file holding a user, {full_server} a server
// database holding one, {settings_server} one holding settings alone,
// {answers_file} a file holding an answer set alone,
// {empty_server} one holding no board, {new} a file not there yet.
struct Refusal {
  const char* id;
  const char* from;
  const char* to;
  int exit_code;
  const char* fragment;
};

const Refusal kRefusals[] = {
    // clang-format off
    {"to_file_holds_users",      "{board}",          "{other_board}",      1, "already holds a board (1 user record): nothing was copied; copy into a new database"},
    {"to_server_holds_users",    "{board}",          "{full_server}",      1, "already holds a board (1 user record): nothing was copied"},
    {"to_server_holds_settings", "{board}",          "{settings_server}",  1, "already holds a board (settings of its own): nothing was copied"},
    {"to_file_holds_answer_sets","{board}",          "{answers_file}",     1, "already holds a board (1 answer set): nothing was copied"},
    {"same_file",                "{board}",          "{board}",            2, "FROM and TO name one database"},
    {"same_file_spelt_otherwise","{board}",          "./board.db",         2, "FROM and TO name one database"},
    {"same_file_through_a_link", "{board}",          "link.db",            2, "FROM and TO name one database"},
    {"same_server_other_scheme", "{full_server}",    "{full_server_short}", 2, "FROM and TO name one database"},
    {"from_file_missing",        "missing.db",       "{new}",              1, "database missing.db does not exist: there is nothing to copy"},
    {"from_server_holds_no_board","{empty_server}",  "{new}",              1, "holds no board yet"},
    {"from_server_unreachable",  "postgresql://ann:s3cret-word@127.0.0.1:1/none", "{new}", 1, "postgresql://ann:***@127.0.0.1:1/none: cannot connect"},
    {"to_server_unreachable",    "{board}",          "postgresql://ann:s3cret-word@127.0.0.1:1/none", 1, "postgresql://ann:***@127.0.0.1:1/none: cannot connect"},
    {"to_no_database",           "{board}",          "notes.txt",          1, "database notes.txt: cannot read: file is not a database"},
    {"to_memory",                "{board}",          ":memory:",           2, "TO is :memory:"},
    {"from_memory",              ":memory:",         "{new}",              2, "FROM is :memory:"},
    // clang-format on
};

class CopyRefusals : public DbCopy, public ::testing::WithParamInterface<Refusal> {
 protected:
  // The database a name of the table stands for, made as the name says.
  std::string database(const std::string& name) {
    if (const auto it = named_.find(name); it != named_.end()) return it->second;
    std::string made = name;
    const auto import = [&](const std::string& target, const char* json) {
      const Outcome imported = ventarw({"users", "import", "--db", target, work.write("made.json", json)});
      EXPECT_EQ(imported.exit_code, 0) << name << ": " << imported.err;
    };
    if (name == "{board}") {
      made = work.native("board.db");
      import(made, R"({"ID": 57, "FIRST": "Ann"})");
      std::filesystem::create_symlink(made, work.native("link.db"));
    } else if (name == "{other_board}") {
      made = work.native("other.db");
      import(made, R"({"ID": 9, "FIRST": "Ida"})");
    } else if (name == "{full_server}") {
      made = server_database();
      import(made, R"({"ID": 9, "FIRST": "Ida"})");
    } else if (name == "{full_server_short}") {
      made = database("{full_server}");
      made.replace(0, std::string_view("postgresql://").size(), "postgres://");
    } else if (name == "{settings_server}") {
      made = server_database();
      const Outcome imported = ventarw(
          {"settings", "import", "--db", made, work.write("made.json", R"({"SYSTEMNAME": "Harbour Lights BBS"})")});
      EXPECT_EQ(imported.exit_code, 0) << imported.err;
    } else if (name == "{answers_file}") {
      made = work.native("answers.db");
      ventarw::open_database_store(made)->save_answer_set(answer_sets().front());
    } else if (name == "{empty_server}") {
      made = server_database();
    } else if (name == "{new}") {
      made = work.native("new.db");
    } else if (name == "notes.txt") {
      work.write("notes.txt", "not a database\n");
    }
    named_[name] = made;
    return made;
  }

 private:
  std::map<std::string, std::string> named_;
};

TEST_P(CopyRefusals, SayWhyAndLeaveToAsItWas) {
  const Refusal& c = GetParam();
  const std::string from = database(c.from);
  const std::string to = database(c.to);
  const bool to_is_board = std::string(c.to) != "{new}" && std::string(c.to) != ":memory:";
  const std::string before = to_is_board ? shown_board(to) : "";
  const std::string notes = read_bytes(work.native("notes.txt"));

  const Outcome copied = copy(from, to);
  EXPECT_EQ(copied.exit_code, c.exit_code) << copied.err;
  EXPECT_EQ(copied.out, "");
  EXPECT_EQ(line_count(copied.err), 1) << copied.err;
  EXPECT_EQ(copied.err.rfind("ventarw: error: ", 0), 0u) << copied.err;
  EXPECT_NE(copied.err.find(c.fragment), std::string::npos) << "wanted \"" << c.fragment << "\" in: " << copied.err;
  EXPECT_EQ(copied.err.find("s3cret-word"), std::string::npos) << copied.err;

  if (to_is_board) {
    EXPECT_EQ(shown_board(to), before) << "TO changed";
  }
  EXPECT_EQ(read_bytes(work.native("notes.txt")), notes);
  EXPECT_FALSE(std::filesystem::exists(work.native("new.db"))) << "a TO was made";
  EXPECT_FALSE(std::filesystem::exists(work.native("missing.db"))) << "a FROM was made";
  if (std::string(c.from) == "{empty_server}") {
    EXPECT_EQ(last_schema().query_text(
                  "SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema()"),
              "0");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyRefusals, ::testing::ValuesIn(kRefusals), case_id<Refusal>);

// The server of TO ends the copy's connection when everything but the
// commit has reached it: the copy fails saying so, TO keeps nothing of it,
// and a second copy, with the server back, goes through.
TEST_F(DbCopy, AToWhoseServerGoesAwayMidCopyKeepsNothing) {
  const std::string from = work.native("board.db");
  {
    ventarw::SqliteStore store(from);
    store.save_users({full_record(1), full_record(57)});
    store.save_password_hash(57, kOtherHash);
  }
  const std::string to = server_database();
  PostgresSchema& schema = last_schema();
  ventarw::PostgresStore{to};  // the board's tables, empty
  // The test's own transaction holds the row every commit counts up, so the
  // copy's commit waits on it with all its rows sent.
  schema.exec("BEGIN; SELECT changes FROM board_state FOR UPDATE");
  const std::string own = schema.query_text("SELECT pg_backend_pid()");

  Outcome copied;
  std::thread copying([&] { copied = copy(from, to); });
  std::string waiting;
  for (int tries = 0; tries < 600 && waiting.empty(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Inside a transaction the server shows the activity it saw first, so
    // that view is let go before each look.
    schema.exec("SELECT pg_stat_clear_snapshot()");
    waiting = schema.query_text("SELECT pid FROM pg_stat_activity WHERE " + own + " = ANY(pg_blocking_pids(pid))");
  }
  EXPECT_NE(waiting, "") << "the copy never waited for the commit";
  if (!waiting.empty()) schema.exec("SELECT pg_terminate_backend(" + waiting + ")");
  schema.exec("COMMIT");
  copying.join();

  EXPECT_EQ(copied.exit_code, 1) << copied.err;
  EXPECT_NE(copied.err.find("connection to the database server was lost"), std::string::npos) << copied.err;
  for (const char* table : {"users", "passwords", "settings"})
    EXPECT_EQ(schema.query_text(std::string("SELECT count(*) FROM ") + table), "0") << table;

  const Outcome again = copy(from, to);
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(schema.query_text("SELECT count(*) FROM users"), "2");
  EXPECT_EQ(schema.query_text("SELECT hash FROM passwords WHERE user_id = 57"), kOtherHash);
}

// db copy names its two databases itself; --db would say nothing.
TEST_F(DbCopy, TakesNoDbOption) {
  const Outcome copied = ventarw({"db", "copy", "--db", "a.db", "b.db", "c.db"});
  EXPECT_EQ(copied.exit_code, 2);
  EXPECT_NE(copied.err.find("unknown option --db"), std::string::npos) << copied.err;
  const Outcome help = ventarw({"db", "copy", "--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* word : {"FROM", "TO"}) EXPECT_NE(help.out.find(word), std::string::npos) << help.out;
}

}  // namespace
