// ventarw where a board differs from the bench: another process holding the
// database, a file size limit, several processes creating one database. A
// run must fail before the module writes when its records cannot be
// changed, and a write that fails must not end the host.
#include "tests/integration/ventarw_fixture.h"

#include <sqlite3.h>
#include <unistd.h>

#include <mutex>
#include <thread>

namespace {

class SharedBoard : public VentarwRun {
 protected:
  const std::string argline = "C:\\REGISTER.DLG,C:\\REGISTER.RES";
  std::string answers() const { return drive_c + "/ANSWERS.TXT"; }
};

// The registration writes C:\ANSWERS.TXT, then stores the city and adds 10
// to the balance. With the database held by another writer past the busy
// timeout, the run fails with one line and writes no answers, so a rerun
// does not write them twice.
TEST_F(SharedBoard, ADatabaseThatCannotBeWrittenFailsTheRunBeforeTheAnswers) {
  use_example("registration");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const Outcome held = run_slot({}, argline);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(held.exit_code, 1);
  EXPECT_EQ(line_count(held.err), 1) << held.err;
  EXPECT_NE(held.err.find("database is locked"), std::string::npos) << held.err;
  EXPECT_FALSE(std::filesystem::exists(answers()));
  EXPECT_EQ(user(57)["USERBALANCE"], 25);

  const Outcome again = run_slot({}, argline);
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(user(57)["USERBALANCE"], 35);
}

// A database file the run may not write (as root: the run is made another
// user's): SQLite opens it read-only and would refuse only the first write,
// after the answers.
TEST_F(SharedBoard, AReadOnlyDatabaseFailsTheRunBeforeTheAnswers) {
  use_example("registration");
  namespace fs = std::filesystem;
  fs::permissions(work.path(), fs::perms::all);  // another user may make the -wal and -shm files
  fs::permissions(drive_c, fs::perms::all);
  fs::permissions(db, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::vector<std::string> args{"run", "--db", db, "--drive", "C=" + drive_c, argline};
  std::string program = VENTARW_PROGRAM;
  if (geteuid() == 0) {
    args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", program});
    program = "/usr/bin/setpriv";
  }
  const Outcome refused = run_program(program, args, work.path());
  if (refused.exit_code == 127) GTEST_SKIP() << "the program cannot be run as another user here: " << refused.err;
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(line_count(refused.err), 1) << refused.err;
  EXPECT_NE(refused.err.find("read-only"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(answers()));
}

// A file size limit below the answers file's size: the append fails as on a
// full disk, the host is not ended by SIGXFSZ, and the run is not kept: the
// answers file is cut back to what it held and the credits of the record
// commands after the answers are taken back with them, so that a rerun once
// there is room writes one whole set with its credits.
TEST_F(SharedBoard, AFileSizeLimitFailsTheWriteNotTheHost) {
  use_example("registration");
  const std::string old_answers(3 << 20, 'x');
  work.write("C/ANSWERS.TXT", old_answers);
  std::string command = "ulimit -f 2048 && exec '" + std::string(VENTARW_PROGRAM) + "' run --db '" + db +
                        "' --drive 'C=" + drive_c + "' 'C:\\REGISTER.DLG,C:\\REGISTER.RES'";
  const Outcome limited = run_program("/bin/sh", {"-c", command}, work.path());
  EXPECT_EQ(limited.exit_code, 5) << limited.err;
  EXPECT_EQ(limited.err,
            "ventarw: error: the answers file C:\\ANSWERS.TXT was not written whole; the run was not "
            "completed and nothing of it was kept\n");
  EXPECT_EQ(read_bytes(answers()), old_answers);
  EXPECT_EQ(user(57)["USERBALANCE"], 25);

  const Outcome rerun = run_slot({}, "C:\\REGISTER.DLG,C:\\REGISTER.RES");
  EXPECT_EQ(rerun.exit_code, 0) << rerun.err;
  EXPECT_GT(read_bytes(answers()).size(), old_answers.size());
  EXPECT_EQ(user(57)["USERBALANCE"], 35);
}

// Each round, four processes open a database that does not exist yet: each
// creates it or waits for the one that does, and none fails.
TEST_F(SharedBoard, FourProcessesCreatingOneDatabaseAllGetIt) {
  std::vector<std::string> failures;
  std::mutex mutex;
  for (int round = 0; round < 25 && failures.empty(); ++round) {
    const std::string file = work.native("new-" + std::to_string(round) + ".db");
    const std::string settings = work.write("settings.json", R"({"ADULTAGE": 18})");
    std::vector<std::thread> processes;
    for (int p = 0; p < 4; ++p)
      processes.emplace_back([&] {
        const Outcome imported = ventarw({"settings", "import", "--db", file, settings});
        if (imported.exit_code != 0) {
          std::lock_guard lock(mutex);
          failures.push_back(imported.err);
        }
      });
    for (std::thread& t : processes) t.join();
  }
  EXPECT_TRUE(failures.empty()) << failures.front();
}

}  // namespace
