// A run of two pages kept whole or not at all, under faults injected by
// strace at the system calls the host makes: page 1 writes a numbered
// answers file (TU), stores the city (SV) and adds 10 credits (AV), then
// chains to page 2, which appends to a T file and adds 5. Every run must end
// either with exit 0 and everything there and synced, or with an exit not 0
// and nothing changed; a rerun then leaves exactly one whole set with its
// credits. A kill at a system call must leave nothing partial once the next
// run has resolved its journal. Skipped where strace is missing.
#include "tests/integration/durable_board.h"
#include "tests/integration/spawn.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace durable;

// The system calls the host makes, as `strace -y` shows them: the name of
// each, in order, and whether it names a file of the board.
struct Call {
  std::string name;
  bool board;
  bool pipe;  // on a pipe: in a sanitized build, the sanitizer's own probe of memory
};

// A sanitized build's runtime tests whether memory can be read by writing
// it to a pipe of its own: an error injected there is the sanitizer's, not
// the host's, and is not tried.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

std::vector<Call> calls_of(const std::string& trace, const std::string& board_path) {
  std::vector<Call> calls;
  std::istringstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t at = line.find(' ');
    if (at == std::string::npos) continue;
    while (at < line.size() && line[at] == ' ') ++at;
    const std::size_t paren = line.find('(', at);
    if (paren == std::string::npos || line.compare(at, 3, "+++") == 0 || line.compare(at, 3, "---") == 0) continue;
    if (line.find("resumed>", at) != std::string::npos) continue;
    calls.push_back({line.substr(at, paren - at), line.find(board_path) != std::string::npos,
                     line.find("<pipe:") != std::string::npos});
  }
  return calls;
}

// The calls tried, and how: columns: name, the errors tried at each of its
// occurrences that touch the board (the drive or the database), whether a
// kill is tried there. Occurrences that touch neither (the loader's, the
// terminal's) are tried with EIO at every seventh.
struct Tried {
  const char* name;
  std::vector<const char*> errors;
  bool kill;
};
const Tried kTried[] = {
    // clang-format off
    {"write",      {"EIO", "ENOSPC", "EINTR", "EAGAIN"}, true},
    {"pwrite64",   {"EIO", "ENOSPC", "EINTR", "EAGAIN"}, true},
    {"fsync",      {"EIO", "ENOSPC", "EINTR", "EAGAIN"}, true},
    {"fdatasync",  {"EIO", "ENOSPC", "EINTR", "EAGAIN"}, true},
    {"ftruncate",  {"EIO", "ENOSPC", "EINTR", "EAGAIN"}, true},
    {"renameat",   {"EIO", "ENOSPC", "EINTR", "EAGAIN"}, true},
    {"unlinkat",   {"EIO", "ENOSPC", "EINTR", "EAGAIN"}, true},
    {"unlink",     {"EIO", "ENOSPC", "EINTR", "EAGAIN"}, true},
    {"flock",      {"EIO", "ENOSPC", "EINTR", "EAGAIN"}, false},
    {"fcntl",      {"EIO", "EINTR", "EAGAIN"},           false},
    {"openat",     {"EIO", "ENOSPC", "EINTR", "EAGAIN"}, true},
    {"openat2",    {"EIO", "ENOSPC", "EINTR", "EAGAIN"}, true},
    {"close",      {"EIO", "ENOSPC", "EINTR"},           true},
    {"read",       {"EIO", "EINTR", "EAGAIN"},           false},
    {"pread64",    {"EIO", "EINTR", "EAGAIN"},           false},
    {"newfstatat", {"EIO"},                              false},
    {"fstat",      {"EIO"},                              false},
    {"getdents64", {"EIO"},                              false},
    // clang-format on
};

class DurableRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kStrace)) GTEST_SKIP() << "strace is missing: " << kStrace;
    for (const auto& [name, bytes] : kBoardFiles) pristine.write(name, bytes);
    const Outcome imported = run_program(
        VENTARW_PROGRAM, {"users", "import", "--db", pristine.native("board.db"), pristine.native("users.json")},
        pristine.path());
    ASSERT_EQ(imported.exit_code, 0) << imported.err;
    start_files = files_of(pristine.path() / "C");
  }

  Outcome ventarw(const Board& board) const {
    return run_program(VENTARW_PROGRAM, board.run_args(), board.folder.path());
  }
  Outcome under_strace(const Board& board, const std::vector<std::string>& options) const {
    std::vector<std::string> args{kUntracedOnly[0], kUntracedOnly[1], "-f", "-qq", "-o", "/dev/null"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(VENTARW_PROGRAM);
    for (const std::string& arg : board.run_args()) args.push_back(arg);
    return run_program(kStrace, args, board.folder.path());
  }

  // The board holds exactly `runs` whole sets with their credits, and no journal.
  std::string whole(const Board& board, int runs) const {
    std::ostringstream problems;
    const auto files = files_of(board.drive());
    if (files != whole_files(start_files, runs)) {
      problems << "the drive is not " << runs << " whole sets:";
      for (const auto& [name, bytes] : files) problems << " " << name << "=" << bytes.size();
      problems << ";";
    }
    const Record r = record_of(board.db());
    if (r.balance != 25 + 15 * runs) problems << " balance " << r.balance << ";";
    if (r.city != (runs > 0 ? "Bergen" : "Oslo")) problems << " city " << r.city << ";";
    return problems.str();
  }
  bool journal_left(const Board& board) const {
    for (const auto& [name, bytes] : files_of(board.drive()))
      if (is_journal(name)) return true;
    return false;
  }

  // Runs the cases two at a time; gives every problem found.
  template <class Case, class Check>
  std::vector<std::string> each(const std::vector<Case>& cases, Check check) {
    std::atomic<std::size_t> next{0};
    std::vector<std::string> problems;
    std::mutex guard;
    const auto work = [&] {
      for (std::size_t i; (i = next++) < cases.size();) {
        std::string problem = check(cases[i]);
        if (!problem.empty()) {
          std::lock_guard hold(guard);
          problems.push_back(std::move(problem));
        }
      }
    };
    std::thread other(work);
    work();
    other.join();
    return problems;
  }

  // The host's calls in a clean run, traced.
  std::vector<Call> clean_calls() {
    Board board(pristine.path());
    const std::string trace = board.folder.native("trace.txt");
    std::string names;
    for (const Tried& t : kTried) names += std::string(names.empty() ? "" : ",") + t.name;
    std::vector<std::string> args{kUntracedOnly[0], kUntracedOnly[1], "-f", "-y", "-qq", "-o", trace, "-e",
                                  "trace=" + names, VENTARW_PROGRAM};
    for (const std::string& arg : board.run_args()) args.push_back(arg);
    const Outcome traced = run_program(kStrace, args, board.folder.path());
    EXPECT_EQ(traced.exit_code, 0) << traced.err;
    EXPECT_EQ(whole(board, 1), "");
    return calls_of(read_bytes(trace), "/brenvik-test-");
  }

  TempFolder pristine;
  std::map<std::string, std::string> start_files;
};

struct Injection {
  std::string call;
  int occurrence;
  std::string error;  // "" for a kill
};

std::string describe(const Injection& c) {
  return c.call + "#" + std::to_string(c.occurrence) + " " + (c.error.empty() ? "SIGKILL" : c.error);
}

std::vector<Injection> injections(const std::vector<Call>& calls, bool kills) {
  std::map<std::string, int> seen;
  std::vector<Injection> cases;
  for (const Call& call : calls) {
    const int occurrence = ++seen[call.name];
    for (const Tried& t : kTried) {
      if (call.name != t.name) continue;
      if (kills) {
        if (t.kill && call.board) cases.push_back({call.name, occurrence, ""});
      } else if (call.board) {
        for (const char* error : t.errors) cases.push_back({call.name, occurrence, error});
      } else if (occurrence % 7 == 0 && !(kSanitized && call.pipe)) {
        cases.push_back({call.name, occurrence, "EIO"});
      }
    }
  }
  return cases;
}

// Each error at each occurrence: exit 0 with everything whole, or an exit
// not 0 with nothing changed; then a rerun leaves one whole set.
TEST_F(DurableRun, AnErrorAtAnySystemCallKeepsTheRunWholeOrNothingOfIt) {
  const std::vector<Injection> cases = injections(clean_calls(), false);
  ASSERT_GT(cases.size(), 50u);
  std::atomic<int> failed_runs{0};
  const std::vector<std::string> problems = each(cases, [&](const Injection& c) -> std::string {
    Board board(pristine.path());
    const Outcome ran =
        under_strace(board, {"-e", "inject=" + c.call + ":error=" + c.error + ":when=" + std::to_string(c.occurrence)});
    if (ran.exit_code == 0) {
      // A journal may stay when its removal failed: its id was committed,
      // and the next take of the lock removes it.
      for (const auto& [name, bytes] : files_of(board.drive()))
        if (is_journal(name) && !kept_id(board.db(), fs::path(name).filename().string().substr(17)))
          return describe(c) + ": exit 0 with a journal whose change was not kept";
      if (journal_left(board) && ventarw(board).exit_code == 0)
        return whole(board, 2).empty() ? "" : describe(c) + ": the journal kept was undone";
      const std::string problem = whole(board, 1);
      return problem.empty() ? "" : describe(c) + ": exit 0 but " + problem;
    }
    ++failed_runs;
    if (!journal_left(board)) {
      const std::string problem = whole(board, 0);
      if (!problem.empty()) return describe(c) + ": exit " + std::to_string(ran.exit_code) + " but " + problem;
    } else if (record_of(board.db()).balance != 25) {
      return describe(c) + ": exit " + std::to_string(ran.exit_code) + " but the credits were kept";
    }
    const Outcome rerun = ventarw(board);
    if (rerun.exit_code != 0) return describe(c) + ": the rerun failed: " + rerun.err;
    const std::string problem = whole(board, 1);
    return problem.empty() ? "" : describe(c) + ": after the rerun " + problem + " (" + ran.err + ")";
  });
  EXPECT_TRUE(problems.empty()) << problems.size() << " of " << cases.size() << ":\n"
                                << [&] {
                                     std::string all;
                                     for (std::size_t i = 0; i < problems.size() && i < 20; ++i)
                                       all += problems[i] + "\n";
                                     return all;
                                   }();
  EXPECT_GT(failed_runs.load(), 0);
}

// A kill at any system call that touches the board: once the next run has
// resolved the journal, the board holds the killed run whole (it had
// committed) or not at all, and the next run's set beside it.
TEST_F(DurableRun, AKillAtAnySystemCallLeavesNothingPartialAfterTheNextRun) {
  const std::vector<Injection> cases = injections(clean_calls(), true);
  ASSERT_GT(cases.size(), 20u);
  const std::vector<std::string> problems = each(cases, [&](const Injection& c) -> std::string {
    Board board(pristine.path());
    under_strace(board, {"-e", "inject=" + c.call + ":signal=KILL:when=" + std::to_string(c.occurrence)});
    const bool committed = record_of(board.db()).balance != 25;
    const Outcome rerun = ventarw(board);
    if (rerun.exit_code != 0) return describe(c) + ": the next run failed: " + rerun.err;
    const std::string problem = whole(board, committed ? 2 : 1);
    return problem.empty() ? "" : describe(c) + ": " + problem;
  });
  EXPECT_TRUE(problems.empty()) << problems.size() << " of " << cases.size() << ":\n"
                                << [&] {
                                     std::string all;
                                     for (std::size_t i = 0; i < problems.size() && i < 20; ++i)
                                       all += problems[i] + "\n";
                                     return all;
                                   }();
}

// A drive that is full: on a small file system of its own (a tmpfs, which
// needs root to mount; skipped otherwise) filled to its last byte, the run
// keeps nothing; once there is room again the rerun writes one whole set.
TEST_F(DurableRun, AFullDriveKeepsNothingAndTheRerunOneWholeSet) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  Board board(pristine.path());
  const fs::path drive = board.drive();
  fs::rename(drive, board.folder.path() / "C.files");
  fs::create_directory(drive);
  const Outcome mounted = run_program("/bin/mount", {"-t", "tmpfs", "-o", "size=256k", "tmpfs", drive.string()}, "/");
  if (mounted.exit_code != 0) GTEST_SKIP() << "no tmpfs can be mounted here: " << mounted.err;
  struct Unmount {
    std::string at;
    ~Unmount() { run_program("/bin/umount", {at}, "/"); }
  } unmount{drive.string()};
  fs::copy(board.folder.path() / "C.files", drive, fs::copy_options::recursive);
  {
    std::ofstream filler(drive / "FILLER", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
  }
  std::ofstream(drive / "FILLER", std::ios::binary | std::ios::app) << std::string(4096, 'f') << std::flush;
  auto before = files_of(drive);

  const Outcome full = ventarw(board);
  EXPECT_NE(full.exit_code, 0) << full.err;
  EXPECT_EQ(files_of(drive), before) << full.err;
  EXPECT_EQ(record_of(board.db()).balance, 25);

  fs::remove(drive / "FILLER");
  const Outcome rerun = ventarw(board);
  EXPECT_EQ(rerun.exit_code, 0) << rerun.err;
  EXPECT_EQ(whole(board, 1), "");
}

// Before the journal of the change is removed, every file the run changed,
// its folder and the database's log are synced; each journal entry is
// synced before the file it is about is opened for writing.
TEST_F(DurableRun, EverythingKeptIsSyncedBeforeTheJournalIsRemoved) {
  Board board(pristine.path());
  const std::string trace = board.folder.native("trace.txt");
  std::vector<std::string> args{kUntracedOnly[0],
                                kUntracedOnly[1],
                                "-f",
                                "-y",
                                "-qq",
                                "-o",
                                trace,
                                "-e",
                                "trace=openat,openat2,write,pwrite64,fsync,fdatasync,renameat,unlinkat",
                                VENTARW_PROGRAM};
  for (const std::string& arg : board.run_args()) args.push_back(arg);
  ASSERT_EQ(run_program(kStrace, args, board.folder.path()).exit_code, 0);
  ASSERT_EQ(whole(board, 1), "");
  std::vector<std::string> lines;
  {
    std::istringstream in(read_bytes(trace));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  const auto last = [&](const std::string& what, const std::string& path) {
    std::ptrdiff_t at = -1;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(what) != std::string::npos && lines[i].find(path) != std::string::npos)
        at = static_cast<std::ptrdiff_t>(i);
    return at;
  };
  std::ptrdiff_t removed = -1;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find("unlinkat(") != std::string::npos && lines[i].find(kJournalPrefix) != std::string::npos)
      removed = static_cast<std::ptrdiff_t>(i);
  ASSERT_GE(removed, 0) << "the journal is removed";
  const std::string drive = fs::canonical(board.drive()).string();
  for (const std::string& file : {drive + "/NUM/57.1>", drive + "/ALL.TXT>", drive + "/NUM/recnum.dat>"}) {
    const std::ptrdiff_t synced = std::max(last("fsync(", file), last("fdatasync(", file));
    EXPECT_GE(synced, last("write(", file)) << file;
    EXPECT_LT(synced, removed) << file << " is synced before the journal goes";
  }
  for (const std::string& folder : {drive + "/NUM>", drive + ">"}) {
    const std::ptrdiff_t synced = last("fsync(", folder);
    EXPECT_GE(synced, 0) << folder;
    EXPECT_LT(synced, removed) << folder;
  }
  // The commit is the last write of the log before the removal; a sync of
  // the log must come between them.
  std::ptrdiff_t commit = -1, log = -1;
  for (std::ptrdiff_t i = 0; i < removed; ++i) {
    const std::string& line = lines[static_cast<std::size_t>(i)];
    if (line.find("board.db-wal>") == std::string::npos) continue;
    if (line.find("pwrite64(") != std::string::npos) commit = i;
    if (line.find("fdatasync(") != std::string::npos) log = i;
  }
  EXPECT_GE(commit, 0);
  EXPECT_GT(log, commit) << "the database's log is synced after the commit and before the journal goes";
}

}  // namespace
