// The SQLite store against real database files: records and settings come
// back as stored, texts are cut to their widths, the schema is versioned and
// migrated, and damaged or newer databases are refused with a clear message.
#include "emulator/store/sqlite_store.h"

#include "emulator/core/host.h"
#include "emulator/core/host_date.h"
#include "emulator/store/schema.h"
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
      case UserFieldKind::Key: record.*field.u32 = id; break;
      case UserFieldKind::Text: record.*field.text = std::string(field.width, static_cast<char>('A' + n % 26)); break;
      case UserFieldKind::U32: record.*field.u32 = 4294967295u - n; break;
      case UserFieldKind::U16: record.*field.u16 = static_cast<std::uint16_t>(65535u - n); break;
      case UserFieldKind::Date: record.*field.u32 = encode_host_date(DateTime{static_cast<std::uint16_t>(1950 + n), 12, 31, 0, 0, 0}); break;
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

class SqliteStoreFile : public ::testing::Test {
 protected:
  TempFolder folder;
  std::string path = folder.native("users.db");
};

TEST_F(SqliteStoreFile, EveryFieldComesBackAfterReopening) {
  const UserRecord stored = full_record(57);
  { SqliteStore(path).save_user(stored); }
  SqliteStore reopened(path);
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

TEST_F(SqliteStoreFile, SavingAnIdAgainReplacesTheRecord) {
  SqliteStore store(path);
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

TEST_F(SqliteStoreFile, TextsGoInAsBoundValues) {
  SqliteStore store(path);
  UserRecord record;
  record.ID = 1;
  record.FIRST = "O'Brien\"; --";
  record.CITY = "x'); DROP TABLE users; --";
  store.save_user(record);
  EXPECT_EQ(store.find_user(1), record);
}

// Every text field, one past its width and exactly at it; the cut is made on
// the way in, so the column itself never holds more.
TEST_F(SqliteStoreFile, TextsAreCutToTheirFieldWidths) {
  SqliteStore store(path);
  for (const UserField& field : kUserFields) {
    if (field.text == nullptr) continue;
    SCOPED_TRACE(field.name);
    const std::string length_sql = std::string("SELECT length(\"") + field.name + "\") FROM users";
    UserRecord record;
    record.ID = 1;
    record.*field.text = std::string(field.width, 'w') + "CUT";
    store.save_user(record);
    EXPECT_EQ(store.find_user(1).value().*field.text, std::string(field.width, 'w'));
    EXPECT_EQ(query_text(path, length_sql.c_str()), std::to_string(field.width));
    record.*field.text = std::string(field.width, 'x');
    store.save_user(record);
    EXPECT_EQ(store.find_user(1).value().*field.text, std::string(field.width, 'x'));
  }
}

TEST(SqliteStoreMemory, AnEmptyDatabaseHasNoUsersAndDefaultSettings) {
  SqliteStore store(":memory:");
  EXPECT_TRUE(store.user_ids().empty());
  EXPECT_FALSE(store.lowest_user_id().has_value());
  EXPECT_EQ(store.load_settings(), Settings{});
}

TEST_F(SqliteStoreFile, SettingsComeBackCutToTheirWidths) {
  Settings settings;
  settings.system_name = std::string(100, 'S');
  settings.page_from = 545;
  settings.page_to = 65535;
  settings.adult_age = 255;
  settings.time_zone = "CET";
  settings.long_date_format = "d MMMM yyyy";
  { SqliteStore(path).save_settings(settings); }
  const Settings loaded = SqliteStore(path).load_settings();
  Settings expected = settings;
  expected.system_name.resize(79);
  EXPECT_EQ(loaded, expected);
}

TEST_F(SqliteStoreFile, ANewFileGetsTheCurrentSchemaInWalMode) {
  SqliteStore store(path);
  EXPECT_EQ(store.schema_version(), store::kSchemaVersion);
  EXPECT_EQ(query_text(path, "PRAGMA user_version"), std::to_string(store::kSchemaVersion));
  EXPECT_EQ(query_text(path, "PRAGMA journal_mode"), "wal");
}

TEST_F(SqliteStoreFile, AUserTableLackingFieldsGetsTheirColumns) {
  run_sql(path,
          "CREATE TABLE users (\"ID\" INTEGER PRIMARY KEY, \"FIRST\" TEXT NOT NULL DEFAULT '');"
          "CREATE TABLE settings (key TEXT PRIMARY KEY, value NOT NULL);"
          "CREATE TABLE passwords (user_id INTEGER PRIMARY KEY, hash TEXT NOT NULL);"
          "INSERT INTO users VALUES (57, 'Ann');"
          "PRAGMA user_version = 1;");
  SqliteStore store(path);
  UserRecord expected;
  expected.ID = 57;
  expected.FIRST = "Ann";
  EXPECT_EQ(store.find_user(57), expected);
  UserRecord full = full_record(58);
  store.save_user(full);
  EXPECT_EQ(store.find_user(58), full);
}

TEST_F(SqliteStoreFile, ANewerSchemaIsRefused) {
  run_sql(path, "PRAGMA user_version = 99;");
  try {
    SqliteStore store(path);
    FAIL() << "opened a database of schema 99";
  } catch (const StoreError& e) {
    EXPECT_NE(std::string(e.what()).find("schema version 99"), std::string::npos) << e.what();
  }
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

TEST_F(SqliteStoreFile, PasswordHashesBelongToExistingUsers) {
  SqliteStore store(path);
  store.save_user(full_record(57));
  EXPECT_FALSE(store.password_hash(57).has_value());
  store.save_password_hash(57, "$argon2id$first");
  store.save_password_hash(57, "$argon2id$second");
  EXPECT_EQ(store.password_hash(57), "$argon2id$second");
  EXPECT_THROW(store.save_password_hash(58, "$argon2id$x"), StoreError);
  EXPECT_FALSE(store.password_hash(58).has_value());
}

// A change is one write transaction: two stores over one file read, alter
// and store one record in turn, and the change that began first is whole
// before the other reads.
TEST_F(SqliteStoreFile, ChangesOfTwoStoresOverOneFileTakeTurns) {
  SqliteStore first(path);
  first.save_user(full_record(57));
  SqliteStore second(path);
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

TEST_F(SqliteStoreFile, AnAbandonedChangeKeepsNothingAndNestedChangesCommitOnce) {
  SqliteStore store(path);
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
TEST_F(SqliteStoreFile, AnAbandonedInnerChangeTakesBackOnlyItsOwnWrites) {
  SqliteStore store(path);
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
  SqliteStore reopened(path);
  EXPECT_TRUE(reopened.find_user(58).has_value());
  EXPECT_FALSE(reopened.find_user(59).has_value());
  EXPECT_EQ(reopened.find_user(57)->BALANCE, 101u);
}

// Within a change a record is read from the file once and then kept: what
// is kept must be what the file gives, texts cut to their fields' widths.
TEST_F(SqliteStoreFile, WithinAChangeARecordReadsBackAsTheFileGivesIt) {
  UserRecord long_texts = full_record(57);
  for (const UserField& field : kUserFields)
    if (field.text) long_texts.*field.text = "\xe9" + std::string(field.width + 5, 'x');  // a byte of a code page, not UTF-8
  SqliteStore store(path);
  UserRecord in_change;
  {
    StoreChange change(store);
    EXPECT_FALSE(store.find_user(57).has_value());  // nothing, and that is kept too
    store.save_user(long_texts);
    in_change = *store.find_user(57);
    change.commit();
  }
  const UserRecord from_file = *SqliteStore(path).find_user(57);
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
TEST_F(SqliteStoreFile, WhatAChangeSavedIsSeenByItAndStoredWhenItCommits) {
  SqliteStore store(path);
  SqliteStore other(path);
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
TEST_F(SqliteStoreFile, AChangeSeesWhatWasWrittenBeforeIt) {
  SqliteStore first(path);
  SqliteStore second(path);
  first.save_user(full_record(57));
  const struct {
    const char* id;
    bool commit_first;   // the change that read commits, or is abandoned
    bool other_store;    // who writes in between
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
    SqliteStore& writer = c.other_store ? second : first;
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
TEST_F(SqliteStoreFile, AReadSeesOneMomentOfTheFile) {
  SqliteStore reader(path);
  SqliteStore writer(path);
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
TEST_F(SqliteStoreFile, TheHostsCopyOfACallersNamesFollowsTheDatabase) {
  struct Case {
    const char* id;
    std::function<void(SqliteStore& own, Host& host)> change;
    const char* first;  // what the next broadcast shows
  };
  const auto rename = [](SqliteStore& store, const char* first) {
    UserRecord record = *store.find_user(20);
    record.FIRST = first;
    store.save_user(record);
  };
  const Case cases[] = {
      {"saved, then rolled back", [&](SqliteStore& own, Host& host) {
         own.begin_change();
         rename(own, "Anna");
         // Inside the change the host's copy is the new name, as a read in it gives.
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(&host.broad_record(*host.slots().begin())[9])), "Anna");
         own.abandon_change();
       }, "Ann"},
      {"committed by another connection", [&](SqliteStore&, Host&) {
         SqliteStore other(path);
         rename(other, "Annie");
       }, "Annie"},
  };
  for (const Case& c : cases) {
    SqliteStore own(path);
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

}  // namespace
}  // namespace ventarw
