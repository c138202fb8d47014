// The registration example copied for the load clients, with its callers
// and their password in a fresh database.
#include "bench/load/load_setup.h"

#include "emulator/core/user_record.h"
#include "emulator/store/database_store.h"

#include <sodium.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

namespace ventarw::web::load {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, not as an error, so a missing answers
// file turns up in problems_of as callers written 0 times.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

fs::path make_folder(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp creates the folder and writes the chosen name over the X's in place, so pattern holds
  // the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
  return pattern;
}

std::string local_database(const fs::path& root) { return (root / "load.db").string(); }

void prepare(const fs::path& examples, unsigned callers, const Variant& variant, const fs::path& root,
             const std::string& db) {
  fs::copy(examples / "registration", root / "c", fs::copy_options::recursive);
  if (numbered(variant)) {
    std::string script = read_file(root / "c/REGISTER.RES");
    const std::size_t end = script.find('\n');
    // Replaces the first line but keeps its line ending. For "AB\r\nrest" end is 3 and the kept
    // part starts at 2, the \r; with a plain \n it starts at end itself.
    script = variant.header + script.substr(end - (script[end - 1] == '\r' ? 1 : 0));
    std::ofstream(root / "c/REGISTER.RES", std::ios::binary) << script;
    fs::create_directories(root / "c/RESULTS");
  }
  // Only a negative result is a failure: the second variant's call in the same process gets 1, for
  // already started.
  if (sodium_init() < 0) throw std::runtime_error("libsodium does not start");
  char hash[crypto_pwhash_STRBYTES] = {};
  if (crypto_pwhash_str_alg(hash, kPassword, std::strlen(kPassword), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw std::runtime_error("no memory for the password hash");
  const std::unique_ptr<ventarw::DatabaseStore> store = open_database_store(db.empty() ? local_database(root) : db);
  std::vector<ventarw::UserRecord> users;
  for (unsigned n = 0; n < callers; ++n) {
    ventarw::UserRecord u;
    // Must match the sign-in of run_caller, which uses the same sum: 200 callers get the IDs 1000
    // to 1199.
    u.ID = kFirstId + n;
    u.FIRST = "Caller";
    u.LAST = std::to_string(n);
    users.push_back(u);
  }
  store->save_users(users);
  // One hash for all: the server checks each sign-in all the same.
  for (const ventarw::UserRecord& u : users) store->save_password_hash(u.ID, hash);
}

// Root and db must be those given to prepare, or the server opens another database than the one
// filled.
std::vector<std::string> serve_args(const fs::path& root, const std::string& db) {
  return {"--db",
          db.empty() ? local_database(root) : db,
          "--drive",
          "C=" + (root / "c").string(),
          "--now",
          "2026-12-22T14:05:00",
          "C:\\REGISTER.DLG,C:\\REGISTER.RES"};
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Takes an actual value, without interpolation: of 200 values, 0.95 gives index 190. A p of 1
  // would give 200, one past the end, so it is held to 199, the largest.
  return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

bool read_flags(int argc, char** argv, std::initializer_list<Flag> flags) {
  for (int i = 1; i < argc; ++i) {
    const Flag* flag =
        std::find_if(flags.begin(), flags.end(), [&](const Flag& f) { return argv[i] == std::string(f.name); });
    if (flag == flags.end()) return false;
    // A switch takes no value, so the next argument is read as a flag again.
    if (bool* const* on = std::get_if<bool*>(&flag->target)) {
      **on = true;
      continue;
    }
    if (++i >= argc) return false;
    const std::string value = argv[i];
    if (fs::path* const* path = std::get_if<fs::path*>(&flag->target)) {
      **path = value;
      continue;
    }
    std::size_t used = 0;
    try {
      *std::get<unsigned*>(flag->target) = static_cast<unsigned>(std::stoul(value, &used));
    } catch (const std::exception&) {
      return false;
    }
    // stoul stops at the first character that is no digit: "12x" gives 12 with used at 2 of 3, and
    // is refused. The target has been written by then, so callers must not use it after false.
    if (used != value.size()) return false;
  }
  return true;
}

int run_variants(const char* program, const std::function<bool(const Variant&)>& run) {
  bool held = true;
  try {
    // run stands before held so that a failed variant does not keep the next from running; an
    // exception does end the loop.
    for (const Variant& variant : kVariants) held = run(variant) && held;
  } catch (const std::exception& e) {
    std::cerr << program << ": " << e.what() << "\n";
    return 1;
  }
  return held ? 0 : 1;
}

}  // namespace ventarw::web::load
