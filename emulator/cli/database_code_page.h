// The board's code page as a command that only reads learns it: from the
// database's settings when the database is there, the default otherwise.
#pragma once

#include "emulator/core/code_page.h"

#include <string>

namespace ventarw::cli {

// CODEPAGE of the database `db`; a database that does not exist is not made
// for this, and its board has the default code page.
CodePage database_code_page(const std::string& db);

}  // namespace ventarw::cli
