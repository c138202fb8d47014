// Reading CODEPAGE without making a database.
#include "emulator/cli/database_code_page.h"

#include "emulator/store/database_store.h"

#include <filesystem>
#include <system_error>

namespace ventarw::cli {

// A server's absence shows only when opening it throws MissingDatabase, while a file is looked for
// on disk before any open.
CodePage database_code_page(const std::string& db) {
  if (is_server_database(db)) {
    try {
      return board_code_page(open_database_store(db, StoreOpen::Existing)->load_settings());
    } catch (const MissingDatabase&) {
      return CodePage::fallback();
    }
  }
  std::error_code error;
  // With the error_code overload a failed lookup gives false instead of throwing, so a path that
  // cannot be examined also gets the fallback.
  if (db == ":memory:" || !std::filesystem::exists(db, error)) return CodePage::fallback();
  return board_code_page(open_database_store(db, StoreOpen::Existing)->load_settings());
}

}  // namespace ventarw::cli
