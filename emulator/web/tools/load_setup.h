// The questionnaire the load and stress clients send their callers through:
// a copy of the registration example in a folder of its own, with callers
// 1000, 1001, ... and their password in a fresh database, served by
// `ventarw serve` with the clock fixed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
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
    {"one appended file (T)",     ""},
    {"numbered files (TU)",       "REGISTER,TU,C:\\RESULTS"},
};
inline bool numbered(const Variant& variant) { return *variant.header != '\0'; }

std::string read_file(const std::filesystem::path& path);

// A new folder under the system's temporary folder.
std::filesystem::path make_folder(const std::string& prefix);

// Fills `root`: the drive C: in root/c (answers in C:\ANSWERS.TXT or
// C:\RESULTS), the database root/load.db with `callers` users.
void prepare(const std::filesystem::path& examples, unsigned callers, const Variant& variant,
             const std::filesystem::path& root);

// The arguments of `ventarw serve` for a prepared folder, after --listen.
std::vector<std::string> serve_args(const std::filesystem::path& root);

// The value below which a share p of the values lie (0 for none).
double percentile(std::vector<double> values, double p);

}  // namespace ventarw::web::load
