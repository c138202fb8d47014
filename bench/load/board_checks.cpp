// The checks of a served board: the answer sets read back and matched to the
// attempts by their markers, the records' balances against the runs that
// reached AV, and the database's own check of itself.
#include "bench/load/board_checks.h"

#include "bench/load/answer_sets.h"
#include "bench/load/server_board.h"
#include "emulator/store/database_store.h"

#include <algorithm>

namespace ventarw::web::load {

namespace fs = std::filesystem;

void Ledger::record(unsigned marker, std::uint32_t user, Sent sent) {
  std::lock_guard lock(mutex_);
  // A later record for the same marker replaces the earlier one, so each attempt counts once, by
  // its last state.
  attempts_[marker] = {user, sent};
}

void Ledger::fail(std::string what) {
  std::lock_guard lock(mutex_);
  failures_.push_back(std::move(what));
}

std::size_t Ledger::accepted() const {
  std::lock_guard lock(mutex_);
  return std::count_if(attempts_.begin(), attempts_.end(),
                       [](const auto& a) { return a.second.sent == Sent::Accepted; });
}

std::size_t Ledger::oks() const {
  std::lock_guard lock(mutex_);
  // Accepted and unanswered OKs both count, since either may have reached the script.
  return std::count_if(attempts_.begin(), attempts_.end(),
                       [](const auto& a) { return a.second.sent != Sent::BeforeOk; });
}

namespace {

// The runs of each user: those accepted, which must be credited, and those
// whose OK got no answer but whose set was written, which may be.
struct Runs {
  unsigned accepted = 0;
  // These widen the range of balances check_board accepts for the user.
  unsigned maybe = 0;
};

// The answer sets against the attempts; gives each user's runs.
std::map<std::uint32_t, Runs> match_sets(const Board& board, const Ledger& ledger, BoardReport& report) {
  std::vector<AnswerSet> sets;
  if (numbered(board.variant)) {
    // A kill between drawing a number and writing its file skips that number.
    NumberedSets found = read_numbered(board.root / "c/RESULTS", board.kills == 0, report.problems);
    // Each kill may skip one number: with 12 as the highest and 2 kills, recnum.dat may hold 13 to
    // 15, and 16 is a problem.
    if (board.kills > 0 && found.counter > found.highest + 1 + static_cast<long>(board.kills))
      report.problems.push_back("recnum.dat holds " + std::to_string(found.counter) + ", more than " +
                                std::to_string(board.kills) + " kills past " + std::to_string(found.highest + 1));
    sets = std::move(found.sets);
    report.files = found.files;
    report.numbers = found.numbers.size();
    report.counter = found.counter;
  } else {
    split_sets(read_file(board.root / "c/ANSWERS.TXT"), "ANSWERS.TXT", sets);
  }
  report.sets = sets.size();

  const auto& attempts = ledger.attempts();
  std::map<long, unsigned> written;
  std::map<std::uint32_t, Runs> runs;
  for (const AnswerSet& set : sets) {
    const auto made = attempts.find(static_cast<unsigned>(set.number));
    // A set without a marker has -1, which the cast above turns into a large unsigned number, so
    // the sign is tested as well as the lookup.
    const bool known = set.number >= 0 && made != attempts.end();
    if (!set.whole || set.number < 0) {
      ++report.broken;
      // A broken set is excused only when hosts were killed, its attempt is not known as accepted,
      // and it is really cut short. One that ends properly but lacks a marker is a problem even
      // then.
      if (board.kills == 0 || (known && made->second.sent == Sent::Accepted) || set.whole)
        report.problems.push_back("an answer set cut short or mixed with another in " + set.where);
      continue;
    }
    // Only whole sets with a marker get this far, so `written` counts complete copies and a broken
    // one never stands in for an accepted set.
    if (++written[set.number] > 1) report.problems.push_back("marker " + std::to_string(set.number) + " written twice");
    if (!known)
      report.problems.push_back("marker " + std::to_string(set.number) + " written, never sent");
    else if (made->second.sent == Sent::BeforeOk)
      report.problems.push_back("marker " + std::to_string(set.number) + " written before its OK");
    else if (made->second.sent == Sent::OkUnanswered && written[set.number] == 1) {
      // Taken at the first copy only, so a set written twice does not allow its user a second
      // credit.
      ++report.unanswered_written;
      ++runs[made->second.user].maybe;
    }
  }
  // Even excused sets are limited to one per kill: 3 broken sets after 2 kills are a problem.
  if (report.broken > board.kills)
    report.problems.push_back(std::to_string(report.broken) + " answer sets cut short by " +
                              std::to_string(board.kills) + " kills");
  for (const auto& [marker, made] : attempts) {
    if (made.sent != Sent::Accepted) continue;
    ++runs[made.user].accepted;
    // A marker never seen reads as 0 here, so this reports accepted sets that are missing as well
    // as those written twice.
    if (written[marker] != 1)
      report.problems.push_back("accepted marker " + std::to_string(marker) + " not written whole");
  }
  return runs;
}

}  // namespace

// The sets are matched first because the balances are judged by the runs that this yields. The
// ledger must be complete by now, as its attempts are read without the lock.
BoardReport check_board(const Board& board, const Ledger& ledger) {
  BoardReport report;
  report.problems = ledger.failures();
  std::map<std::uint32_t, Runs> runs = match_sets(board, ledger, report);

  // SV stores the city; AV adds 10 to the balance once per run of the result
  // script that got that far.
  {
    // The block closes the store before the database's own check below opens the same database.
    const std::unique_ptr<DatabaseStore> store = open_database_store(board.db, StoreOpen::Existing);
    for (unsigned n = 0; n < board.users; ++n) {
      const std::uint32_t id = kFirstId + n;
      const auto record = store->find_user(id);
      // A user without runs gets zeros here, so their balance must be exactly 0.
      const Runs made = runs[id];
      const long balance = record ? static_cast<long>(record->BALANCE) : 0;
      // Held at 0 for each user, so one user's surplus cannot hide another's loss. With 7 accepted
      // runs and a balance of 50, 2 credits are lost.
      report.credits_lost += std::max(0L, static_cast<long>(made.accepted) - balance / 10);
      // With 5 accepted and 2 unanswered runs, 50, 60 and 70 are right; 40 lost a credit, 80 has
      // one too many, and 55 is no whole number of credits.
      const bool counted =
          balance % 10 == 0 && balance / 10 >= made.accepted && balance / 10 <= made.accepted + made.maybe;
      // The city is required only after an accepted run, since an unanswered one may have ended
      // before SV stored it.
      if (!record || !counted || (made.accepted > 0 && record->CITY != "Loadtown"))
        report.problems.push_back("user " + std::to_string(id) + ": balance " +
                                  (record ? std::to_string(record->BALANCE) : "-") + " after " +
                                  std::to_string(made.accepted) + " accepted runs of AV,BALANCE,10" +
                                  (made.maybe > 0 ? " and " + std::to_string(made.maybe) + " unanswered" : ""));
    }
  }
  // A database on a server is checked through server_check, a file through SQLite; either must
  // answer exactly "ok" to pass.
  report.database = is_server_database(board.db) ? server_check(board.db) : integrity_of(board.db);
  if (report.database != "ok") report.problems.push_back("database check: " + report.database);
  return report;
}

void print_report(std::ostream& out, const Board& board, const Ledger& ledger, const BoardReport& report,
                  std::size_t shown) {
  out << "answer sets: " << report.sets << " (" << report.broken << " cut short or mixed with another, "
      << report.unanswered_written << " of OKs that got no answer), credits lost: " << report.credits_lost << " of "
      << ledger.accepted() << ", database check: " << report.database << "\n";
  if (numbered(board.variant))
    out << "numbered files: " << report.files << " (" << report.files - report.numbers
        << " numbers drawn twice), recnum.dat: " << report.counter << "\n";
  const std::size_t listed = std::min(report.problems.size(), shown);
  for (std::size_t i = 0; i < listed; ++i) out << "PROBLEM: " << report.problems[i] << "\n";
  // The rest is counted so that a short list is not taken for the full one: 250 problems with 200
  // shown end in "and 50 more".
  if (report.problems.size() > listed) out << "PROBLEM: ... and " << report.problems.size() - listed << " more\n";
  if (report.problems.empty()) out << "every answer set once and whole, every credit counted, no number drawn twice\n";
}

}  // namespace ventarw::web::load
