// The host's set-up from ventarw's options: the DOS drives, the caller of a
// slot, and the database as the reading commands find it.
#include "emulator/cli/host_options.h"

#include "emulator/cli/cli_error.h"
#include "emulator/store/database_store.h"
#include "platform/dos_path.h"

#include <system_error>

namespace ventarw::cli {

namespace {

// The parser has checked the form X=DIR; whether DIR is there is the host's
// business, as for every other file the command line names.
void map_drive(const std::string& mapping) {
  const std::filesystem::path folder = mapping.substr(2);
  if (!std::filesystem::is_directory(folder)) throw CliError("--drive: " + folder.string() + " is not a folder");
  // Absolute, since the map outlives any change of the current folder.
  dos_map_drive(mapping[0], std::filesystem::absolute(folder).lexically_normal().string());
}

}  // namespace

std::uint32_t caller(const Options& o, const Store& store) {
  if (const std::optional<std::uint32_t> id = store.default_caller(o.user)) return *id;
  if (o.user) throw CliError("no user " + std::to_string(*o.user) + " in " + shown_database(o.db));
  throw no_users(o);
}

CliError no_users(const Options& o) {
  if (o.db == ":memory:")
    return CliError(o.db + " holds no users: a database in memory starts empty; name a database file with --db");
  return CliError(shown_database(o.db) + " holds no users: import some with `ventarw users import FILE" +
                  db_argument(o) + "`");
}

void require_database(const Options& o, const char* making) {
  // A server's database is the store's to check, when it is opened.
  if (o.db == ":memory:" || is_server_database(o.db)) return;
  std::error_code error;
  if (std::filesystem::exists(o.db, error)) return;
  const std::filesystem::path path = o.db;
  const std::string where = path.is_absolute() ? "" : " (" + std::filesystem::absolute(path, error).string() + ")";
  throw CliError("database " + o.db + where + " does not exist: make it with `ventarw " + making + db_argument(o) +
                 "`");
}

std::string db_argument(const Options& o) {
  if (o.db == kDefaultDatabase) return "";
  const std::string db = shown_database(o.db);
  constexpr std::string_view kPlain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-+=.,/:@%";
  if (db.find_first_not_of(kPlain) == std::string::npos) return " --db " + db;
  std::string quoted = "'";
  for (const char c : db) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return " --db " + quoted + "'";
}

void map_drives(const std::vector<std::string>& mappings) {
  // Only the drives given here exist: a VENTARW_DRIVE_E (or a current
  // directory) inherited from the parent's environment maps nothing.
  dos_clear_drives();
  for (const std::string& mapping : mappings) map_drive(mapping);
}

}  // namespace ventarw::cli
