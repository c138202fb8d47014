// The board of the durable-run tests: two pages, the first writing a
// numbered answers file (TU), storing the city (SV) and adding 10 credits
// (AV), then chaining to the second, which appends to a T file and adds 5;
// and what the drive holds after a number of whole runs.
#pragma once

#include "tests/support/temp_folder.h"

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace durable {

namespace fs = std::filesystem;

inline const char* const kStrace = "/usr/bin/strace";
// What strace starts first, then its own options: a sanitized build's leak
// check cannot run under ptrace and would fail every traced run at its exit
// (the same runs untraced are checked).
inline const char* const kUntracedOnly[] = {"-E", "ASAN_OPTIONS=detect_leaks=0"};
inline const char* const kArgline = "C:\\PAGE1.DLG,C:\\PAGE1.RES";
inline const char* const kJournalPrefix = ".ventarw-journal.";

// The two pages, their answers and their caller.
inline const std::pair<const char*, const char*> kBoardFiles[] = {
    {"C/PAGE1.DLG",
     "DS,1,40,30,220,150,Page 1\r\nLT,10,10,60,1,City:\r\nEB,1,75,10,110,39,1,UD,CITY\r\nBS,50,125,OK,Next\r\n"
     "BS,130,125,CANCEL,Cancel\r\n"},
    {"C/PAGE1.RES",
     "P1,TU,C:\\NUM\r\nUI,ID\r\nLT,\",page1,\"\r\nEB,1\r\nEL,1\r\nSV,CITY,EB,1\r\nAV,BALANCE,10\r\n"
     "CN,BRENVIK.DLL,\"C:\\PAGE2.DLG,C:\\PAGE2.RES\"\r\n"},
    {"C/PAGE2.DLG",
     "DS,1,40,30,220,150,Page 2\r\nLT,10,10,60,1,Handle:\r\nEB,1,75,10,110,19,1\r\nBS,50,125,OK,Finish\r\n"
     "BS,130,125,CANCEL,Cancel\r\n"},
    {"C/PAGE2.RES", "P2,T,C:\\ALL.TXT\r\nUI,ID\r\nLT,\",page2,\"\r\nEB,1\r\nEL,1\r\nAV,BALANCE,5\r\n"},
    {"C/NUM/.keep", ""},
    {"answers.json", R"([{"close":"OK","controls":{"1":"Bergen"}},{"close":"OK","controls":{"1":"ann"}}])"},
    {"users.json", R"([{"ID":57,"FIRST":"Ann","LAST":"Lee","CITY":"Oslo","USERBALANCE":25}])"},
};

// What the records say of the caller.
struct Record {
  long long balance = -1;
  std::string city;
};

inline Record record_of(const std::string& db) {
  Record r;
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(handle, 5000);
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT \"USERBALANCE\", \"CITY\" FROM users WHERE \"ID\" = 57", -1, &select,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(select) == SQLITE_ROW) {
      r.balance = sqlite3_column_int64(select, 0);
      r.city = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
    }
    sqlite3_finalize(select);
  }
  sqlite3_close(handle);
  return r;
}

// Whether the database kept the id of a change.
inline bool kept_id(const std::string& db, const std::string& id) {
  sqlite3* handle = nullptr;
  bool kept = false;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT count(*) FROM kept_changes WHERE id = ?1", -1, &select, nullptr) ==
        SQLITE_OK) {
      sqlite3_bind_text(select, 1, id.c_str(), -1, SQLITE_TRANSIENT);
      kept = sqlite3_step(select) == SQLITE_ROW && sqlite3_column_int(select, 0) > 0;
    }
    sqlite3_finalize(select);
  }
  sqlite3_close(handle);
  return kept;
}

// Every file of drive C:, by its path below it.
inline std::map<std::string, std::string> files_of(const fs::path& drive) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(drive))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), drive).string()] = read_bytes(entry.path().string());
  return files;
}

inline bool is_journal(const std::string& path) {
  return fs::path(path).filename().string().rfind(kJournalPrefix, 0) == 0;
}

// A board of its own for one case: the drive and the database, copied from
// the pristine one.
class Board {
 public:
  explicit Board(const fs::path& pristine) { fs::copy(pristine, folder.path(), fs::copy_options::recursive); }
  std::string db() const { return folder.native("board.db"); }
  fs::path drive() const { return folder.path() / "C"; }
  std::vector<std::string> run_args() const {
    return {"run",   "--db", db(), "--drive", "C=" + drive().string(), "--answers", folder.native("answers.json"),
            kArgline};
  }
  TempFolder folder;
};

// The drive's files and the record after `runs` whole runs from the start.
inline std::map<std::string, std::string> whole_files(const std::map<std::string, std::string>& start, int runs) {
  std::map<std::string, std::string> files = start;
  std::string all;
  for (int run = 1; run <= runs; ++run) {
    files["NUM/57." + std::to_string(run)] = "57,page1,Bergen\r\n";
    all += "57,page2,ann\r\n";
  }
  if (runs > 0) {
    files["NUM/recnum.dat"] = std::to_string(runs + 1);
    files["ALL.TXT"] = all;
  }
  return files;
}

}  // namespace durable
