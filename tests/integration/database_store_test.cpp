// The database stores against real databases, one table of cases run on
// each engine (an SQLite file, a schema on a PostgreSQL server): records and
// settings come back as stored, texts are cut to their widths, the schema is
// versioned and migrated, changes take turns, and damaged or newer databases
// are refused with a clear message. The cases of one engine alone follow.
#include "emulator/store/database_store.h"

#include "emulator/core/host.h"
#include "emulator/core/host_date.h"
#include "emulator/store/postgres_store.h"
#include "emulator/store/schema.h"
#include "emulator/store/sqlite_store.h"
#include "tests/support/postgres_schema.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <thread>

namespace ventarw {
namespace {

// A record with every field set to a value of its own, as large as the field
// allows, so that a column mixed up or narrowed shows.
UserRecord full_record(std::uint32_t id) {
  UserRecord record;
  std::uint32_t n = 0;
  for (const UserField& field : kUserFields) {
    ++n;
    switch (field.kind) {
      case UserFieldKind::Key:
        record.*field.u32 = id;
        break;
      case UserFieldKind::Text:
        record.*field.text = std::string(field.width, static_cast<char>('A' + n % 26));
        break;
      case UserFieldKind::U32:
        record.*field.u32 = 4294967295u - n;
        break;
      case UserFieldKind::U16:
        record.*field.u16 = static_cast<std::uint16_t>(65535u - n);
        break;
      case UserFieldKind::Date:
        record.*field.u32 = encode_host_date(DateTime{static_cast<std::uint16_t>(1950 + n), 12, 31, 0, 0, 0});
        break;
    }
  }
  return record;
}

// Runs one query of a test's own on the file, outside the store.
std::string query_text(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* stmt = nullptr;
  std::string text;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
    text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return text;
}

void run_sql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

enum class Engine { Sqlite, Postgres };

// SQL a case runs outside the store, where the engines differ.
// Columns: what it is for, SQLite's, PostgreSQL's.
struct EngineSql {
  const char* purpose;
  const char* sqlite;
  const char* postgres;
};
constexpr EngineSql kVersionQuery = {"the schema version", "PRAGMA user_version",
                                     "SELECT schema_version FROM board_state"};
constexpr EngineSql kNewerSchema = {
    "a database of schema 99", "PRAGMA user_version = 99;",
    "CREATE TABLE board_state (only_row BOOLEAN PRIMARY KEY DEFAULT TRUE, schema_version INTEGER NOT NULL, "
    "changes BIGINT NOT NULL); INSERT INTO board_state VALUES (TRUE, 99, 0);"};
constexpr EngineSql kNarrowUserTable = {
    "a user table of two fields",
    "CREATE TABLE users (\"ID\" INTEGER PRIMARY KEY, \"FIRST\" TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE settings (key TEXT PRIMARY KEY, value NOT NULL);"
    "CREATE TABLE passwords (user_id INTEGER PRIMARY KEY, hash TEXT NOT NULL);"
    "INSERT INTO users VALUES (57, 'Ann');"
    "PRAGMA user_version = 1;",
    "CREATE TABLE users (\"ID\" BIGINT PRIMARY KEY, \"FIRST\" BYTEA NOT NULL DEFAULT '');"
    "CREATE TABLE settings (key TEXT PRIMARY KEY, value BYTEA NOT NULL);"
    "CREATE TABLE passwords (user_id BIGINT PRIMARY KEY, hash TEXT NOT NULL);"
    "INSERT INTO users VALUES (57, 'Ann');"
    "CREATE TABLE board_state (only_row BOOLEAN PRIMARY KEY DEFAULT TRUE, schema_version INTEGER NOT NULL, "
    "changes BIGINT NOT NULL); INSERT INTO board_state VALUES (TRUE, 1, 0);"};

// A fresh, empty database of the case's engine for each test.
class StoreOnEngine : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    if (GetParam() == Engine::Postgres) {
      schema_ = std::make_unique<PostgresSchema>();
      path = schema_->address();
    }
    ASSERT_FALSE(path.empty());
  }
  std::unique_ptr<DatabaseStore> open(StoreOpen how = StoreOpen::Create) const {
    return open_database_store(path, how);
  }
  std::string query(const char* sql) const { return schema_ ? schema_->query_text(sql) : query_text(path, sql); }
  std::string query(const EngineSql& sql) const { return query(schema_ ? sql.postgres : sql.sqlite); }
  void run(const EngineSql& sql) const {
    SCOPED_TRACE(sql.purpose);
    if (schema_)
      schema_->exec(sql.postgres);
    else
      run_sql(path, sql.sqlite);
  }

  TempFolder folder;
  std::string path = folder.native("users.db");
  std::unique_ptr<PostgresSchema> schema_;
};

INSTANTIATE_TEST_SUITE_P(Engines, StoreOnEngine, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const ::testing::TestParamInfo<Engine>& engine) {
                           return engine.param == Engine::Sqlite ? "Sqlite" : "Postgres";
                         });

TEST_P(StoreOnEngine, EveryFieldComesBackAfterReopening) {
  const UserRecord stored = full_record(57);
  { open()->save_user(stored); }
  const std::unique_ptr<DatabaseStore> reopened_owner = open();
  DatabaseStore& reopened = *reopened_owner;
  const std::optional<UserRecord> found = reopened.find_user(57);
  ASSERT_TRUE(found.has_value());
  for (const UserField& field : kUserFields) {
    SCOPED_TRACE(field.name);
    if (field.text) {
      EXPECT_EQ((*found).*field.text, stored.*field.text);
    }
    if (field.u32) {
      EXPECT_EQ((*found).*field.u32, stored.*field.u32);
    }
    if (field.u16) {
      EXPECT_EQ((*found).*field.u16, stored.*field.u16);
    }
  }
  EXPECT_FALSE(reopened.find_user(58).has_value());
}

TEST_P(StoreOnEngine, SavingAnIdAgainReplacesTheRecord) {
  const std::unique_ptr<DatabaseStore> store_owner = open();
  DatabaseStore& store = *store_owner;
  store.save_user(full_record(9));
  store.save_user(full_record(57));
  UserRecord changed = full_record(9);
  changed.FIRST = "Ann";
  changed.BALANCE = 0;
  store.save_user(changed);
  EXPECT_EQ(store.user_ids(), (std::vector<std::uint32_t>{9, 57}));
  EXPECT_EQ(store.lowest_user_id(), 9u);
  EXPECT_EQ(store.find_user(9), changed);
}

TEST_P(StoreOnEngine, TextsGoInAsBoundValues) {
  const std::unique_ptr<DatabaseStore> store_owner = open();
  DatabaseStore& store = *store_owner;
  UserRecord record;
  record.ID = 1;
  record.FIRST = "O'Brien\"; --";
  record.CITY = "x'); DROP TABLE users; --";
  store.save_user(record);
  EXPECT_EQ(store.find_user(1), record);
}

// Every text field, one past its width and exactly at it; the cut is made on
// the way in, so the column itself never holds more.
TEST_P(StoreOnEngine, TextsAreCutToTheirFieldWidths) {
  const std::unique_ptr<DatabaseStore> store_owner = open();
  DatabaseStore& store = *store_owner;
  for (const UserField& field : kUserFields) {
    if (field.text == nullptr) continue;
    SCOPED_TRACE(field.name);
    const std::string length_sql = std::string("SELECT length(\"") + field.name + "\") FROM users";
    UserRecord record;
    record.ID = 1;
    record.*field.text = std::string(field.width, 'w') + "CUT";
    store.save_user(record);
    EXPECT_EQ(store.find_user(1).value().*field.text, std::string(field.width, 'w'));
    EXPECT_EQ(query(length_sql.c_str()), std::to_string(field.width));
    record.*field.text = std::string(field.width, 'x');
    store.save_user(record);
    EXPECT_EQ(store.find_user(1).value().*field.text, std::string(field.width, 'x'));
  }
}

TEST_P(StoreOnEngine, AnEmptyDatabaseHasNoUsersAndDefaultSettings) {
  const std::unique_ptr<DatabaseStore> store = open();
  EXPECT_TRUE(store->user_ids().empty());
  EXPECT_FALSE(store->lowest_user_id().has_value());
  EXPECT_EQ(store->load_settings(), Settings{});
}

TEST_P(StoreOnEngine, SettingsComeBackCutToTheirWidths) {
  Settings settings;
  settings.system_name = std::string(100, 'S');
  settings.page_from = 545;
  settings.page_to = 65535;
  settings.adult_age = 255;
  settings.time_zone = "CET";
  settings.long_date_format = "d MMMM yyyy";
  { open()->save_settings(settings); }
  const Settings loaded = open()->load_settings();
  Settings expected = settings;
  expected.system_name.resize(79);
  EXPECT_EQ(loaded, expected);
}

// An SQLite file in WAL mode, so that readers go on while a change writes.
TEST_P(StoreOnEngine, ANewFileGetsTheCurrentSchemaInWalMode) {
  const std::unique_ptr<DatabaseStore> store = open();
  EXPECT_EQ(store->schema_version(), store::kSchemaVersion);
  EXPECT_EQ(query(kVersionQuery), std::to_string(store::kSchemaVersion));
  if (GetParam() == Engine::Sqlite) {
    EXPECT_EQ(query("PRAGMA journal_mode"), "wal");
  }
}

TEST_P(StoreOnEngine, AUserTableLackingFieldsGetsTheirColumns) {
  run(kNarrowUserTable);
  const std::unique_ptr<DatabaseStore> store_owner = open();
  DatabaseStore& store = *store_owner;
  UserRecord expected;
  expected.ID = 57;
  expected.FIRST = "Ann";
  EXPECT_EQ(store.find_user(57), expected);
  UserRecord full = full_record(58);
  store.save_user(full);
  EXPECT_EQ(store.find_user(58), full);
}

TEST_P(StoreOnEngine, ANewerSchemaIsRefused) {
  run(kNewerSchema);
  try {
    open();
    FAIL() << "opened a database of schema 99";
  } catch (const StoreError& e) {
    EXPECT_NE(std::string(e.what()).find("schema version 99"), std::string::npos) << e.what();
  }
}

class SqliteStoreFile : public ::testing::Test {
 protected:
  TempFolder folder;
  std::string path = folder.native("users.db");
};

TEST(SqliteStoreMemory, AnEmptyDatabaseHasNoUsersAndDefaultSettings) {
  SqliteStore store(":memory:");
  EXPECT_TRUE(store.user_ids().empty());
  EXPECT_FALSE(store.lowest_user_id().has_value());
  EXPECT_EQ(store.load_settings(), Settings{});
}

TEST_F(SqliteStoreFile, AFileThatIsNoDatabaseIsRefusedUntouched) {
  const std::string bytes(4096, 'x');
  folder.write("users.db", bytes);
  try {
    SqliteStore store(path);
    FAIL() << "opened a file of 'x' bytes";
  } catch (const StoreError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  EXPECT_EQ(read_bytes(path), bytes);
}

TEST_P(StoreOnEngine, PasswordHashesBelongToExistingUsers) {
  const std::unique_ptr<DatabaseStore> store_owner = open();
  DatabaseStore& store = *store_owner;
  store.save_user(full_record(57));
  EXPECT_FALSE(store.password_hash(57).has_value());
  store.save_password_hash(57, "$argon2id$first");
  store.save_password_hash(57, "$argon2id$second");
  EXPECT_EQ(store.password_hash(57), "$argon2id$second");
  EXPECT_THROW(store.save_password_hash(58, "$argon2id$x"), StoreError);
  EXPECT_FALSE(store.password_hash(58).has_value());
}

// The session rows of two nodes over one board that was made at schema 1:
// its migration adds the table, a claim takes the caller's row from whoever
// held it, and a release removes a row only while it names its own key.
TEST_P(StoreOnEngine, ASessionRowIsTheLatestClaimsAndOnlyItsOwnReleaseRemovesIt) {
  run(kNarrowUserTable);
  const std::unique_ptr<DatabaseStore> node_a = open();
  const std::unique_ptr<DatabaseStore> node_b = open();
  EXPECT_EQ(query(kVersionQuery), std::to_string(store::kSchemaVersion));
  node_a->claim_session(57, "a", "key-a", 1000);
  node_a->claim_session(58, "a", "key-a58", 1000);
  EXPECT_TRUE(node_b->holds_session(57, "key-a"));
  node_b->claim_session(57, "b", "key-b", 1001);
  const struct {
    const char* id;
    std::uint32_t user;
    const char* key;
    bool held;
  } kHeld[] = {
      {"the row taken over", 57, "key-a", false},
      {"the row that took it", 57, "key-b", true},
      {"another caller's row", 58, "key-a58", true},
      {"a key of another caller", 58, "key-b", false},
  };
  for (const auto& c : kHeld) EXPECT_EQ(node_a->holds_session(c.user, c.key), c.held) << c.id;
  EXPECT_EQ(node_a->sessions_of("a"), std::vector<std::string>{"key-a58"});
  EXPECT_EQ(node_a->sessions_of("b"), std::vector<std::string>{"key-b"});
  node_a->release_session(57, "key-a");  // the first node's session ends: B's row stays
  EXPECT_TRUE(node_b->holds_session(57, "key-b"));
  node_b->release_session(57, "key-b");
  EXPECT_FALSE(node_a->holds_session(57, "key-b"));
  EXPECT_EQ(query("SELECT count(*) FROM sessions"), "1");
}

// A change is one write transaction: two stores over one file read, alter
// and store one record in turn, and the change that began first is whole
// before the other reads.
TEST_P(StoreOnEngine, ChangesOfTwoStoresOverOneFileTakeTurns) {
  const std::unique_ptr<DatabaseStore> first_owner = open();
  DatabaseStore& first = *first_owner;
  first.save_user(full_record(57));
  const std::unique_ptr<DatabaseStore> second_owner = open();
  DatabaseStore& second = *second_owner;
  const std::uint32_t start = first.find_user(57)->BALANCE;
  first.begin_change();
  first.update_user(57, [](UserRecord& r) {
    r.BALANCE += 10;
    return true;
  });
  std::thread other([&] {
    second.update_user(57, [](UserRecord& r) {
      r.BALANCE += 10;
      return true;
    });
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the other waits for the write lock meanwhile
  first.update_user(57, [](UserRecord& r) {
    r.BALANCE += 10;
    return true;
  });
  first.commit_change();
  other.join();
  EXPECT_EQ(first.find_user(57)->BALANCE, start + 30);
}

TEST_P(StoreOnEngine, AnAbandonedChangeKeepsNothingAndNestedChangesCommitOnce) {
  const std::unique_ptr<DatabaseStore> store_owner = open();
  DatabaseStore& store = *store_owner;
  store.save_user(full_record(57));
  {
    StoreChange outer(store);
    {
      StoreChange inner(store);
      store.save_user(full_record(58));
      inner.commit();
    }
    EXPECT_TRUE(store.find_user(58).has_value());
  }  // the outer change was not committed
  EXPECT_FALSE(store.find_user(58).has_value());
  EXPECT_FALSE(store.update_user(99, [](UserRecord&) { return true; }));
}

// The host runs a request's steps as inner changes of one change: a step that
// fails takes back what it wrote, and only that, and what is read afterwards
// is the file's state, not what the failed step had written.
TEST_P(StoreOnEngine, AnAbandonedInnerChangeTakesBackOnlyItsOwnWrites) {
  const std::unique_ptr<DatabaseStore> store_owner = open();
  DatabaseStore& store = *store_owner;
  UserRecord ann = full_record(57);
  ann.BALANCE = 100;
  store.save_user(ann);
  {
    StoreChange request(store);
    {
      StoreChange step(store);
      store.save_user(full_record(58));
      step.commit();
    }
    {
      StoreChange reading(store);  // abandoned having written nothing
      EXPECT_TRUE(store.find_user(58).has_value());
    }
    {
      StoreChange failed(store);
      {
        StoreChange deeper(store);  // its savepoint and the outer one's are taken at its write
        store.save_user(full_record(59));
        deeper.commit();
      }
      store.update_user(57, [](UserRecord& r) {
        r.BALANCE = 7;
        return true;
      });
      EXPECT_EQ(store.find_user(57)->BALANCE, 7u);
    }  // not committed
    EXPECT_TRUE(store.find_user(58).has_value());
    EXPECT_FALSE(store.find_user(59).has_value());
    EXPECT_EQ(store.find_user(57)->BALANCE, 100u);
    store.update_user(57, [](UserRecord& r) {
      r.BALANCE += 1;
      return true;
    });
    request.commit();
  }
  const std::unique_ptr<DatabaseStore> reopened_owner = open();
  DatabaseStore& reopened = *reopened_owner;
  EXPECT_TRUE(reopened.find_user(58).has_value());
  EXPECT_FALSE(reopened.find_user(59).has_value());
  EXPECT_EQ(reopened.find_user(57)->BALANCE, 101u);
}

// An answer set is kept with the change it was saved in, as a record is: an
// inner step abandoned takes back its set and no other, a request not
// committed takes back all; a delete takes one user's sets alone.
TEST_P(StoreOnEngine, AnswerSetsAreKeptOnlyWithTheirChange) {
  const auto set_of = [](std::uint32_t user, const char* run) {
    AnswerSet set;
    set.run = run;
    set.page = 1;
    set.questionnaire = "C:\\A.DLG,C:\\A.RES";
    set.dialog_script = "C:\\A.DLG";
    set.user_id = user;
    set.answered = "2027-01-05T10:00:00";
    set.line = "web";
    set.controls = {{1, "edit box", "Name", "'; DROP TABLE answer_sets; --", false, false, 0, {}}};
    return set;
  };
  const std::unique_ptr<DatabaseStore> store = open();
  {
    StoreChange request(*store);
    {
      StoreChange step(*store);
      store->save_answer_set(set_of(57, "kept"));
      step.commit();
    }
    {
      StoreChange failed(*store);
      store->save_answer_set(set_of(58, "taken back"));
    }
    request.commit();
  }
  {
    StoreChange undone(*store);
    store->save_answer_set(set_of(59, "never committed"));
  }
  store->save_answer_set(set_of(58, "later"));
  std::vector<std::string> runs;
  for (const AnswerSet& set : open()->answer_sets()) runs.push_back(set.run);
  EXPECT_EQ(runs, (std::vector<std::string>{"kept", "later"}));
  EXPECT_EQ(store->answer_sets(57).front().controls, set_of(57, "").controls);
  EXPECT_EQ(store->delete_answer_sets(57), 1u);
  EXPECT_EQ(store->delete_answer_sets(57), 0u);
  ASSERT_EQ(store->answer_sets().size(), 1u);
  EXPECT_EQ(store->answer_sets().front().user_id, 58u);
}

// Within a change a record is read from the file once and then kept: what
// is kept must be what the file gives, texts cut to their fields' widths.
TEST_P(StoreOnEngine, WithinAChangeARecordReadsBackAsTheFileGivesIt) {
  UserRecord long_texts = full_record(57);
  for (const UserField& field : kUserFields)
    if (field.text)
      long_texts.*field.text = "\xe9" + std::string(field.width + 5, 'x');  // a byte of a code page, not UTF-8
  const std::unique_ptr<DatabaseStore> store_owner = open();
  DatabaseStore& store = *store_owner;
  UserRecord in_change;
  {
    StoreChange change(store);
    EXPECT_FALSE(store.find_user(57).has_value());  // nothing, and that is kept too
    store.save_user(long_texts);
    in_change = *store.find_user(57);
    change.commit();
  }
  const UserRecord from_file = *open()->find_user(57);
  for (const UserField& field : kUserFields) {
    SCOPED_TRACE(field.name);
    if (field.text) {
      EXPECT_EQ(in_change.*field.text, from_file.*field.text);
      EXPECT_EQ((in_change.*field.text).size(), field.width);
    }
    if (field.u32) {
      EXPECT_EQ(in_change.*field.u32, from_file.*field.u32);
    }
    if (field.u16) {
      EXPECT_EQ(in_change.*field.u16, from_file.*field.u16);
    }
  }
}

// A record saved within a change is stored when the change commits, once
// however often it was saved; until then the change's own reads see it, the
// list of users included.
TEST_P(StoreOnEngine, WhatAChangeSavedIsSeenByItAndStoredWhenItCommits) {
  const std::unique_ptr<DatabaseStore> store_owner = open();
  DatabaseStore& store = *store_owner;
  const std::unique_ptr<DatabaseStore> other_owner = open();
  DatabaseStore& other = *other_owner;
  store.save_user(full_record(57));
  {
    StoreChange change(store);
    UserRecord bo = full_record(58);
    bo.FIRST = "Bo";
    store.save_user(bo);
    bo.FIRST = "Bob";
    store.save_user(bo);
    EXPECT_EQ(store.user_ids(), (std::vector<std::uint32_t>{57, 58}));
    EXPECT_EQ(store.find_user(58)->FIRST, "Bob");
    EXPECT_FALSE(other.find_user(58).has_value());
    change.commit();
  }
  EXPECT_EQ(other.find_user(58)->FIRST, "Bob");
}

// What a change read is kept into the next one only while nothing else has
// written the file: the next change sees what another process (here a second
// store over the file) or this store outside a change wrote in between.
TEST_P(StoreOnEngine, AChangeSeesWhatWasWrittenBeforeIt) {
  const std::unique_ptr<DatabaseStore> first_owner = open();
  DatabaseStore& first = *first_owner;
  const std::unique_ptr<DatabaseStore> second_owner = open();
  DatabaseStore& second = *second_owner;
  first.save_user(full_record(57));
  const struct {
    const char* id;
    bool commit_first;  // the change that read commits, or is abandoned
    bool other_store;   // who writes in between
  } kCases[] = {
      {"another store, after a commit", true, true},
      {"another store, after an abandoned change", false, true},
      {"this store outside a change", true, false},
  };
  int n = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id);
    {
      StoreChange change(first);
      first.find_user(57);
      first.load_settings();
      if (c.commit_first) change.commit();
    }
    const std::string name = "Bo" + std::to_string(++n);
    DatabaseStore& writer = c.other_store ? second : first;
    UserRecord record = *writer.find_user(57);
    record.FIRST = name;
    writer.save_user(record);
    Settings settings;
    settings.system_name = name + " BBS";
    if (c.other_store) writer.save_settings(settings);
    StoreChange change(first);
    EXPECT_EQ(first.find_user(57)->FIRST, name);
    if (c.other_store) {
      EXPECT_EQ(first.load_settings().system_name, name + " BBS");
    }
    change.commit();
  }
}

// The lookups of a read (a sign-in's record and password hash) come from one
// moment: a change committed by another store meanwhile shows only after it.
TEST_P(StoreOnEngine, AReadSeesOneMomentOfTheFile) {
  const std::unique_ptr<DatabaseStore> reader_owner = open();
  DatabaseStore& reader = *reader_owner;
  const std::unique_ptr<DatabaseStore> writer_owner = open();
  DatabaseStore& writer = *writer_owner;
  writer.save_user(full_record(57));
  {
    StoreRead read(reader);
    EXPECT_TRUE(reader.find_user(57).has_value());
    writer.save_user(full_record(58));  // WAL: a writer does not wait for a reader
    EXPECT_FALSE(reader.find_user(58).has_value());
  }
  EXPECT_TRUE(reader.find_user(58).has_value());
}

// A database whose file was removed (its folder deleted) while the store was
// open would take changes into a file nobody will see again: the change is
// refused before anything is written, and a change under way cannot commit.
TEST_F(SqliteStoreFile, AChangeOfARemovedDatabaseFails) {
  for (const bool mid_change : {false, true}) {
    SCOPED_TRACE(mid_change ? "removed during the change" : "removed before the change");
    const std::string file = folder.native(mid_change ? "b/users.db" : "a/users.db");
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    SqliteStore store(file);
    store.save_user(full_record(57));
    if (mid_change) store.begin_change();
    std::filesystem::remove_all(std::filesystem::path(file).parent_path());
    try {
      if (mid_change)
        store.commit_change();
      else
        store.begin_change();
      FAIL() << "a change of a removed database went through";
    } catch (const StoreError& e) {
      EXPECT_NE(std::string(e.what()).find("removed or replaced"), std::string::npos) << e.what();
    }
  }
}

// The host keeps its present callers' names for the broadcasts. A change
// rolled back, and a change another process (another connection) committed,
// show in the next record the host broadcasts, as a fresh read would.
TEST_P(StoreOnEngine, TheHostsCopyOfACallersNamesFollowsTheDatabase) {
  struct Case {
    const char* id;
    std::function<void(DatabaseStore& own, Host& host)> change;
    const char* first;  // what the next broadcast shows
  };
  const auto rename = [](DatabaseStore& store, const char* first) {
    UserRecord record = *store.find_user(20);
    record.FIRST = first;
    store.save_user(record);
  };
  const Case cases[] = {
      {"saved, then rolled back",
       [&](DatabaseStore& own, Host& host) {
         own.begin_change();
         rename(own, "Anna");
         // Inside the change the host's copy is the new name, as a read in it gives.
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(&host.broad_record(*host.slots().begin())[9])), "Anna");
         own.abandon_change();
       },
       "Ann"},
      {"committed by another connection",
       [&](DatabaseStore&, Host&) {
         const std::unique_ptr<DatabaseStore> other_owner = open();
         DatabaseStore& other = *other_owner;
         rename(other, "Annie");
       },
       "Annie"},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<DatabaseStore> own_owner = open();
    DatabaseStore& own = *own_owner;
    UserRecord ann;
    ann.ID = 20;
    ann.FIRST = "Ann";
    own.save_user(ann);
    Clock clock;
    Host host(own, clock);
    Slot& slot = host.open_slot(20, "");
    host.make_present(slot);
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(&host.broad_record(slot)[9])), "Ann") << c.id;
    c.change(own, host);
    host.notice_outside_changes();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&host.broad_record(slot)[9])), c.first) << c.id;
    host.close_slot(slot);
  }
}

// The PostgreSQL store alone: what a server adds to a file.
class PostgresStoreServer : public ::testing::Test {
 protected:
  PostgresSchema schema;
};

// The connection ends (the server restarted, a network cut) in the middle of
// a change: the change fails with a message that says so and leaves nothing
// of itself behind, and the store's next change reaches the server again.
TEST_F(PostgresStoreServer, ALostConnectionFailsTheWholeChangeAndTheNextOneReconnects) {
  const struct {
    const char* id;
    bool read_after;  // the change reads a record after the loss, or goes on to commit
  } kCases[] = {
      {"lost before the commit", false},
      {"lost before a read in the change", true},
  };
  PostgresStore store(schema.address());
  UserRecord ann = full_record(57);
  ann.BALANCE = 100;
  store.save_user(ann);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id);
    try {
      StoreChange change(store);
      store.update_user(57, [](UserRecord& r) {
        r.BALANCE += 5;
        return true;
      });
      store.save_user(full_record(58));
      schema.exec("SELECT pg_terminate_backend(" + std::to_string(store.server_process()) + ")");
      if (c.read_after) store.find_user(59);
      change.commit();
      FAIL() << "a change went through a lost connection";
    } catch (const StoreError& e) {
      EXPECT_NE(std::string(e.what()).find("connection to the database server was lost"), std::string::npos)
          << e.what();
    }
    PostgresStore other(schema.address());
    EXPECT_EQ(other.find_user(57)->BALANCE, 100u);
    EXPECT_FALSE(other.find_user(58).has_value());
    EXPECT_FALSE(store.find_user(58).has_value());  // what the change saved is forgotten too
  }
  store.update_user(57, [](UserRecord& r) {
    r.BALANCE += 1;
    return true;
  });
  EXPECT_EQ(PostgresStore(schema.address()).find_user(57)->BALANCE, 101u);
}

// The reading commands make nothing: an empty schema stays empty.
TEST_F(PostgresStoreServer, OpeningAnEmptySchemaToReadMakesNoTables) {
  EXPECT_THROW(PostgresStore(schema.address(), StoreOpen::Existing), MissingDatabase);
  EXPECT_EQ(schema.query_text("SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema()"),
            "0");
  PostgresStore made(schema.address());
  EXPECT_NO_THROW(PostgresStore(schema.address(), StoreOpen::Existing));
}

// Another connection's commit shows as an outside change; this store's own
// commits, and changes that wrote nothing, do not.
TEST_F(PostgresStoreServer, OnlyOtherConnectionsCommitsAreOutsideChanges) {
  PostgresStore own(schema.address());
  PostgresStore other(schema.address());
  const std::uint64_t start = own.outside_changes();
  own.save_user(full_record(57));
  {
    StoreChange reading(own);
    own.find_user(57);
    reading.commit();
  }
  EXPECT_EQ(own.outside_changes(), start);
  other.save_user(full_record(58));
  const std::uint64_t after = own.outside_changes();
  EXPECT_NE(after, start);
  EXPECT_EQ(own.outside_changes(), after);
}

// A server's address may carry a password; no message shows it.
TEST(ServerDatabaseName, APasswordIsNeverShown) {
  const struct {
    const char* id;
    const char* db;
    const char* shown;
  } kCases[] = {
      {"user and password", "postgresql://ann:s3cret@db.example/board", "postgresql://ann:***@db.example/board"},
      {"user alone", "postgres://ann@db.example:5433/board", "postgres://ann@db.example:5433/board"},
      {"an @ in the password", "postgresql://ann:p@ss@db:5432/b", "postgresql://ann:***@db:5432/b"},
      {"password in the query", "postgresql://db/b?user=ann&password=s3cret&sslmode=require",
       "postgresql://db/b?user=ann&password=***&sslmode=require"},
      {"password first in the query", "postgresql:///b?password=s3cret", "postgresql:///b?password=***"},
      {"no host", "postgresql://ann:s3cret@/b?host=/run/db", "postgresql://ann:***@/b?host=/run/db"},
      {"an SQLite file", "my:odd@file.db", "my:odd@file.db"},
  };
  for (const auto& c : kCases) EXPECT_EQ(shown_database(c.db), c.shown) << c.id << ": " << c.db;

  try {
    PostgresStore store("postgresql://ann:s3cret-word@127.0.0.1:1/none");
    FAIL() << "connected to port 1";
  } catch (const StoreError& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.find("s3cret-word"), std::string::npos) << message;
    EXPECT_NE(message.find("postgresql://ann:***@127.0.0.1:1/none: cannot connect"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace ventarw
