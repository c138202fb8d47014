// The questionnaire the load and stress clients send their callers through:
// a copy of the registration example in a folder of its own, with callers
// 1000, 1001, ... and their password in a fresh database, served by
// `ventarw serve` with the clock fixed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

namespace ventarw::web::load {

inline constexpr const char* kPassword = "load test password";
inline constexpr std::uint32_t kFirstId = 1000;

// The two ways the registration's answers can be kept. Columns: name, the
// result script's header line ("" keeps the example's).
struct Variant {
  const char* name;
  const char* header;
};
inline constexpr Variant kVariants[] = {
    // clang-format off
    {"one appended file (T)",     ""},
    {"numbered files (TU)",       "REGISTER,TU,C:\\RESULTS"},
    // clang-format on
};
inline bool numbered(const Variant& variant) { return *variant.header != '\0'; }

std::string read_file(const std::filesystem::path& path);

// A new folder under the system's temporary folder.
std::filesystem::path make_folder(const std::string& prefix);

// The database of a prepared folder when none is named: the file root/load.db.
std::string local_database(const std::filesystem::path& root);

// Fills `root`: the drive C: in root/c (answers in C:\ANSWERS.TXT or
// C:\RESULTS), and the database `db` (any --db; "" for the local one) with
// `callers` users.
void prepare(const std::filesystem::path& examples, unsigned callers, const Variant& variant,
             const std::filesystem::path& root, const std::string& db = "");

// The arguments of `ventarw serve` for a prepared folder, after --listen.
std::vector<std::string> serve_args(const std::filesystem::path& root, const std::string& db = "");

// The value below which a share p of the values lie (0 for none).
double percentile(std::vector<double> values, double p);

// One option of a load program's command line: `--name VALUE` into a path or
// a number, or `--name` alone setting a switch.
struct Flag {
  const char* name;
  std::variant<std::filesystem::path*, unsigned*, bool*> target;
};

// Reads the command line into the flags' targets; false for an unknown flag,
// a missing value or a number that is not one.
bool read_flags(int argc, char** argv, std::initializer_list<Flag> flags);

// Runs `run` over each variant in turn and gives the exit code: 0 when every
// run held, 1 when one did not or an error ended them (said on stderr).
int run_variants(const char* program, const std::function<bool(const Variant&)>& run);

}  // namespace ventarw::web::load
