// The durable run over a PostgreSQL server, its connection broken at the
// commit of the record change by strace: before the server has the COMMIT
// no file of the run may stay, and after it (its answer lost) the files are
// kept with the change the server kept. Before, the answers stayed without
// their credits and a rerun wrote them twice.
#include "tests/integration/durable_board.h"
#include "tests/integration/spawn.h"
#include "tests/support/postgres_schema.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace durable;

class DurableServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kStrace)) GTEST_SKIP() << "strace is missing: " << kStrace;
    for (const auto& [name, bytes] : kBoardFiles) work.write(name, bytes);
    start_files = files_of(work.path() / "C");
    const Outcome imported = ventarw({"users", "import", "--db", schema.address(), work.native("users.json")});
    ASSERT_EQ(imported.exit_code, 0) << imported.err;
  }
  Outcome ventarw(const std::vector<std::string>& args) const {
    return run_program(VENTARW_PROGRAM, args, work.path());
  }
  std::vector<std::string> run_args() const {
    return {
        "run",   "--db", schema.address(), "--drive", "C=" + work.native("C"), "--answers", work.native("answers.json"),
        kArgline};
  }
  Outcome traced_run(const std::vector<std::string>& options) const {
    std::vector<std::string> args{kUntracedOnly[0], kUntracedOnly[1], "-f", "-qq"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(VENTARW_PROGRAM);
    for (const std::string& arg : run_args()) args.push_back(arg);
    return run_program(kStrace, args, work.path());
  }
  long long balance() const {
    const Outcome shown = ventarw({"users", "show", "--db", schema.address(), "--id", "57"});
    const nlohmann::json user = nlohmann::json::parse(shown.out, nullptr, false);
    return user.is_object() ? user.value("USERBALANCE", -1LL) : -1;
  }

  TempFolder work;
  PostgresSchema schema;
  std::map<std::string, std::string> start_files;
};

// Where the COMMIT that follows the change's id is in the process's calls:
// the occurrence of its send, of the wait for its answer and of the read of
// that answer (each counted among the calls of its name).
struct CommitCalls {
  int send = 0, wait = 0, read = 0;
};

CommitCalls commit_calls(const std::string& trace) {
  std::istringstream lines(trace);
  CommitCalls at, seen;
  bool id_sent = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("resumed>") != std::string::npos) continue;
    const bool send = line.find("sendto(") != std::string::npos;
    const bool wait = line.find(" poll(") != std::string::npos;
    const bool read = line.find("recvfrom(") != std::string::npos;
    seen.send += send;
    seen.wait += wait;
    seen.read += read;
    if (send && line.find("kept_changes") != std::string::npos) id_sent = true;
    if (send && id_sent && at.send == 0 && line.find("COMMIT") != std::string::npos) at.send = seen.send;
    if (at.send != 0 && wait && at.wait == 0) at.wait = seen.wait;
    if (at.send != 0 && read && at.read == 0) at.read = seen.read;
  }
  return at;
}

class DurableServerCommit : public DurableServer {
 protected:
  // A first run, traced on a board of its own, finds the commit's calls.
  CommitCalls probe() {
    PostgresSchema probe_schema;
    TempFolder probe;
    for (const auto& [name, bytes] : kBoardFiles) probe.write(name, bytes);
    EXPECT_EQ(run_program(VENTARW_PROGRAM,
                          {"users", "import", "--db", probe_schema.address(), probe.native("users.json")}, probe.path())
                  .exit_code,
              0);
    const std::string trace = probe.native("trace.txt");
    std::vector<std::string> args{kUntracedOnly[0],
                                  kUntracedOnly[1],
                                  "-f",
                                  "-qq",
                                  "-s",
                                  "4096",
                                  "-o",
                                  trace,
                                  "-e",
                                  "trace=sendto,poll,recvfrom",
                                  VENTARW_PROGRAM,
                                  "run",
                                  "--db",
                                  probe_schema.address(),
                                  "--drive",
                                  "C=" + probe.native("C"),
                                  "--answers",
                                  probe.native("answers.json"),
                                  kArgline};
    const Outcome probed = run_program(kStrace, args, probe.path());
    EXPECT_EQ(probed.exit_code, 0) << probed.err;
    return commit_calls(read_bytes(trace));
  }
};

// The connection breaks before the server has the COMMIT (its send goes
// out, the wait for the answer fails): the server takes the change back,
// and so does the host with the files.
TEST_F(DurableServerCommit, AConnectionLostBeforeTheCommitLeavesNoFiles) {
  const CommitCalls at = probe();
  ASSERT_GT(at.wait, 0) << "no COMMIT sent after the change's id";
  // Every send from the COMMIT's on fails, and every wait from a little
  // before it (libpq's waits are not the same in number from run to run; a
  // break that comes sooner is a change never committed all the same).
  const Outcome cut =
      traced_run({"-o", "/dev/null", "-e", "inject=sendto:error=ECONNRESET:when=" + std::to_string(at.send) + "+", "-e",
                  "inject=poll:error=ECONNRESET:when=" + std::to_string(std::max(1, at.wait - 3)) + "+"});
  EXPECT_EQ(cut.exit_code, 5) << cut.err;
  EXPECT_NE(cut.err.find("nothing of it was kept"), std::string::npos) << cut.err;
  EXPECT_EQ(files_of(work.path() / "C"), start_files) << "no answers, no counter, no journal";
  EXPECT_EQ(balance(), 25);

  const Outcome rerun = ventarw(run_args());
  EXPECT_EQ(rerun.exit_code, 0) << rerun.err;
  EXPECT_EQ(files_of(work.path() / "C"), whole_files(start_files, 1));
  EXPECT_EQ(balance(), 40);
}

// The connection breaks after the server had the COMMIT, before its answer
// is read: the change was kept, which its id on the server tells, so the
// files are kept with it and the run is done.
TEST_F(DurableServerCommit, ACommitWhoseAnswerIsLostIsKeptWhenTheServerKeptIt) {
  const CommitCalls at = probe();
  ASSERT_GT(at.read, 0) << "no COMMIT sent after the change's id";
  const Outcome cut =
      traced_run({"-o", "/dev/null", "-e", "inject=recvfrom:error=ECONNRESET:when=" + std::to_string(at.read)});
  EXPECT_EQ(cut.exit_code, 0) << cut.err;
  EXPECT_EQ(files_of(work.path() / "C"), whole_files(start_files, 1));
  EXPECT_EQ(balance(), 40);
}

}  // namespace
