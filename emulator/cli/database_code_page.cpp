// Reading CODEPAGE without making a database.
#include "emulator/cli/database_code_page.h"

#include "emulator/store/sqlite_store.h"

#include <filesystem>

namespace ventarw::cli {

CodePage database_code_page(const std::string& db) {
  if (db == ":memory:" || !std::filesystem::exists(db)) return CodePage::fallback();
  SqliteStore store(db);
  return board_code_page(store.load_settings());
}

}  // namespace ventarw::cli
