// Module lookup by name over folders, ignoring case.
#include "emulator/core/module_lookup.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

namespace ventarw {

namespace {

// The file name of this platform's modules.
constexpr std::string_view kModuleSuffix = ".so";

std::string lower(std::string_view text) {
  std::string out(text);
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF, which bytes above 127 become where char is signed.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The names a module may have on disk, lower-cased, in order of preference.
std::vector<std::string> candidate_names(std::string_view name) {
  const std::string base = lower(name);
  // The last dot decides: NEXT.DLL gives next.so, then next.dll; NEXT gives next.so, then next;
  // NEXT.SO gives only next.so.
  const std::size_t dot = base.rfind('.');
  if (dot == std::string::npos) return {base + std::string(kModuleSuffix), base};
  if (base.substr(dot) == ".dll") return {base.substr(0, dot) + std::string(kModuleSuffix), base};
  return {base};
}

// The regular file in `folder` whose lower-cased name is `wanted`; the
// first in name order when several spellings exist.
std::optional<std::filesystem::path> find_in_folder(const std::filesystem::path& folder, const std::string& wanted) {
  std::error_code error;
  std::vector<std::filesystem::path> found;
  // With the error code, a folder that is missing or cannot be opened reads as empty instead of
  // throwing, and the search moves on to the next one.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (lower(entry.path().filename().string()) == wanted && entry.is_regular_file(error))
      found.push_back(entry.path());
  }
  if (found.empty()) return std::nullopt;
  // Directory order is unspecified, so the smallest path is taken to make the choice repeatable:
  // NEXT.so comes before next.so.
  return *std::min_element(found.begin(), found.end());
}

}  // namespace

std::filesystem::path program_folder() {
  std::error_code error;
  // This link leads to the running executable whatever the working directory is; the working
  // directory serves only when the link cannot be read.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : self.parent_path();
}

std::vector<std::filesystem::path> program_module_folders() {
  const std::filesystem::path bin = program_folder();
  std::vector<std::filesystem::path> folders{bin};
  std::error_code error;
  // From /opt/x/bin this makes /opt/x/lib/ventarw, folding the ".." by text alone.
  const std::filesystem::path installed = (bin / ".." / "lib" / "ventarw").lexically_normal();
  if (std::filesystem::is_directory(installed, error)) folders.push_back(installed);
  return folders;
}

std::filesystem::path program_module(std::string_view file) {
  std::error_code error;
  for (const std::filesystem::path& folder : program_module_folders())
    if (std::filesystem::is_regular_file(folder / file, error)) return folder / file;
  return program_folder() / file;
}

std::optional<std::filesystem::path> find_module_file(std::string_view name,
                                                      const std::vector<std::filesystem::path>& folders) {
  // Cuts after the last slash, backslash or drive colon: C:\DOORS\NEXT.DLL leaves NEXT.DLL. A name
  // that ends in a separator leaves nothing and finds no module.
  const std::size_t cut = name.find_last_of("\\/:");
  const std::string_view file = cut == std::string_view::npos ? name : name.substr(cut + 1);
  if (file.empty()) return std::nullopt;
  std::vector<std::filesystem::path> all = folders;
  for (const std::filesystem::path& folder : program_module_folders()) all.push_back(folder);
  // Folder order outranks name order: a next.dll in an earlier folder wins over a next.so in a
  // later one.
  for (const std::filesystem::path& folder : all)
    for (const std::string& candidate : candidate_names(file))
      if (auto path = find_in_folder(folder, candidate)) return path;
  return std::nullopt;
}

}  // namespace ventarw
