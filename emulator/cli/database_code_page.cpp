// Reading CODEPAGE without making a database.
#include "emulator/cli/database_code_page.h"

#include "emulator/store/sqlite_store.h"

#include <filesystem>
#include <system_error>

namespace ventarw::cli {

CodePage database_code_page(const std::string& db) {
  std::error_code error;
  if (db == ":memory:" || !std::filesystem::exists(db, error)) return CodePage::fallback();
  SqliteStore store(db, SqliteStore::Open::Existing);
  return board_code_page(store.load_settings());
}

}  // namespace ventarw::cli
