// Which host lock a command takes: the server's when the records are on a
// database server, else the folders', each mapped drive's and the database's.
#include "emulator/cli/board_lock.h"

#include "emulator/store/database_store.h"
#include "emulator/store/server_lock.h"

#include <filesystem>

namespace ventarw::cli {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::vector<std::string> database_folder(const std::string& db) {
  // A server's database is no folder of this machine.
  if (db == ":memory:" || is_server_database(db)) return {};
  const std::filesystem::path folder = std::filesystem::absolute(db).parent_path();
  return {folder.string()};
}

// The mappings were checked when the drives were mapped: each is X=DIR.
std::vector<std::string> board_folders(const Options& o) {
  std::vector<std::string> folders = database_folder(o.db);
  bool c_mapped = false;
  for (const std::string& mapping : o.drives) {
    if (mapping.size() < 3) continue;
    c_mapped = c_mapped || upper(mapping[0]) == 'C';
    folders.push_back(mapping.substr(2));
  }
  if (!c_mapped) folders.emplace_back(".");
  return folders;
}

std::vector<std::string> drive_folders(const Options& o) {
  std::vector<std::string> folders = board_folders(o);
  folders.erase(folders.begin(), folders.begin() + static_cast<std::ptrdiff_t>(database_folder(o.db).size()));
  return folders;
}

std::unique_ptr<HostLock> board_lock(const Options& o) {
  if (is_server_database(o.db)) return std::make_unique<ServerLock>(o.db);
  return std::make_unique<FolderLock>(board_folders(o));
}

std::unique_ptr<HostLock> database_lock(const std::string& db) {
  if (is_server_database(db)) return std::make_unique<ServerLock>(db);
  return std::make_unique<FolderLock>(database_folder(db));
}

}  // namespace ventarw::cli
