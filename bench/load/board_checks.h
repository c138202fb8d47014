// What must hold in a board's answers and records after several hosts served
// it, shared by the clients that run hosts side by side (one machine, or
// nodes over one database server): every accepted answer set once and
// whole, no number drawn twice, every credit counted, the database sound.
#pragma once

#include "bench/load/load_setup.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace ventarw::web::load {

// How far one attempt (a run, or a caller from sign-in to OK) got. An OK
// that got no answer (its host killed, its connection cut) may or may not
// have been written and credited; an accepted one must have been.
enum class Sent { BeforeOk, OkUnanswered, Accepted };

// What was sent, by the marker its answer set carries; filled by many threads.
class Ledger {
 public:
  void record(unsigned marker, std::uint32_t user, Sent sent);
  void fail(std::string what);
  std::size_t accepted() const;
  std::size_t oks() const;  // OKs sent, each drawing a number in TU

  struct Attempt {
    std::uint32_t user;
    Sent sent;
  };
  // Read once every thread is done.
  const std::map<unsigned, Attempt>& attempts() const { return attempts_; }
  const std::vector<std::string>& failures() const { return failures_; }

 private:
  mutable std::mutex mutex_;
  std::map<unsigned, Attempt> attempts_;
  std::vector<std::string> failures_;
};

// The board as it was served: its folder as prepare() made it, its
// database, its users, and how many hosts were killed (SIGKILL) while they
// may have been writing. Each kill may cut one answer set short and draw one
// number no file got; no kill may lose an accepted set or credit.
struct Board {
  std::filesystem::path root;
  const Variant& variant;
  std::string db;
  unsigned users = 0;
  unsigned kills = 0;
};

struct BoardReport {
  std::vector<std::string> problems;  // the ledger's failures first
  std::size_t sets = 0;
  std::size_t broken = 0;              // cut short, or mixed with another
  std::size_t unanswered_written = 0;  // whole sets of OKs that got no answer
  long credits_lost = 0;
  std::string database;  // "ok", or what the database's own check found
  unsigned files = 0;    // numbered files, when the variant numbers them
  std::size_t numbers = 0;
  long counter = 0;  // recnum.dat
};

BoardReport check_board(const Board& board, const Ledger& ledger);

// The report's lines after a client's own headline: answer sets, numbered
// files, problems (at most `shown` of them) or the line that all held.
void print_report(std::ostream& out, const Board& board, const Ledger& ledger, const BoardReport& report,
                  std::size_t shown = 200);

}  // namespace ventarw::web::load
