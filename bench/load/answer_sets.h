// Reading back what the registration wrote, for the clients that check it:
// the answer sets of the answers file or of the numbered files, each found
// by the marker its caller left in the About box, and the database's own
// integrity check.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace ventarw::web::load {

// An answer set as found in the answers: whole when it ends as the result
// script ends it; the marker number is -1 when the cut came before the About
// line.
struct AnswerSet {
  long number = -1;
  bool whole = false;
  std::string where;
};

// Splits text at every "Caller:" that begins an answer set.
void split_sets(const std::string& text, const std::string& where, std::vector<AnswerSet>& sets);

// The sets of a numbered answers folder, and what is wrong with its files: a
// file holding two sets, a number drawn twice, recnum.dat not past the
// highest number (or, when `exact`, not one past it).
struct NumberedSets {
  std::vector<AnswerSet> sets;
  std::set<std::string> numbers;
  unsigned files = 0;  // more than numbers when a number was drawn twice
  long highest = 0;
  long counter = 0;
};
NumberedSets read_numbered(const std::filesystem::path& folder, bool exact, std::vector<std::string>& problems);

// PRAGMA integrity_check of a database file: "ok", or what it found.
std::string integrity_of(const std::filesystem::path& db);

}  // namespace ventarw::web::load
