// The answer sets read back from the answers file or the numbered files,
// each told by its caller's marker, and the database's integrity check.
#include "bench/load/answer_sets.h"

#include "bench/load/load_setup.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <regex>

namespace ventarw::web::load {

namespace fs = std::filesystem;

namespace {

// The blank line is part of the ending, so a set that lost even its last line break is not whole.
constexpr const char* kSetEnd = "-----, end of record ,-----\r\n\r\n";

}  // namespace

// Each set runs from its "Caller:" to the next one or to the end of the text, and is added to what
// `sets` already holds.
void split_sets(const std::string& text, const std::string& where, std::vector<AnswerSet>& sets) {
  static const std::regex marker("load caller (\\d+) was here");
  std::size_t at = text.find("Caller:");
  // This also catches text with no "Caller:" at all, where `at` is npos: it gives one broken set
  // and the loop below does not run. Empty text adds nothing.
  if (at != 0 && !text.empty()) sets.push_back({-1, false, where + " (bytes before the first set)"});
  while (at != std::string::npos) {
    const std::size_t next = text.find("Caller:", at + 1);
    const std::string set = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
    AnswerSet found{-1, set.size() >= std::strlen(kSetEnd) && set.ends_with(kSetEnd), where};
    std::smatch m;
    // The pattern needs the words after the digits too, so a marker cut off in its number stays -1
    // rather than passing for a shorter number.
    if (std::regex_search(set, m, marker)) found.number = std::stol(m[1].str());
    sets.push_back(found);
    at = next;
  }
}

NumberedSets read_numbered(const fs::path& folder, bool exact, std::vector<std::string>& problems) {
  NumberedSets found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name == "recnum.dat" || name == ".keep") continue;
    ++found.files;
    const std::size_t before = found.sets.size();
    const std::string text = read_file(entry.path());
    split_sets(text, name, found.sets);
    // split_sets adds nothing for an empty file, so it is entered here as a broken set and not
    // overlooked.
    if (text.empty()) found.sets.push_back({-1, false, name + " (empty)"});
    if (found.sets.size() - before > 1)
      problems.push_back(name + " holds " + std::to_string(found.sets.size() - before) + " answer sets");
    // The number is what follows the first dot, kept as text: "A.007" gives "007", which counts as
    // 7 for the highest. A name without a dot is taken whole, as npos + 1 is 0.
    const std::string number = name.substr(name.find('.') + 1);
    if (!found.numbers.insert(number).second) problems.push_back("number " + number + " drawn twice");
    found.highest = std::max(found.highest, std::atol(number.c_str()));
  }
  found.counter = std::atol(read_file(folder / "recnum.dat").c_str());
  // With 12 as the highest number, `exact` accepts only 13, while otherwise 13 or more will do.
  if (exact ? found.counter != found.highest + 1 : found.counter <= found.highest)
    problems.push_back("recnum.dat holds " + std::to_string(found.counter) + ", not " + (exact ? "one " : "") +
                       "past " + std::to_string(found.highest));
  return found;
}

std::string integrity_of(const fs::path& db) {
  sqlite3* handle = nullptr;
  std::string result = "cannot open";
  // SQLite may hand out a handle even when opening fails, so the close below runs in both cases.
  // Opening read-only keeps a missing file from being created.
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK) {
      result.clear();
      // The check gives one row per finding, joined here with "; ", or the single row "ok".
      while (sqlite3_step(statement) == SQLITE_ROW)
        result += (result.empty() ? "" : "; ") +
                  std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    // The statement goes before the handle, since sqlite3_close refuses to close while one is
    // still open.
    sqlite3_finalize(statement);
  }
  sqlite3_close(handle);
  return result;
}

}  // namespace ventarw::web::load
