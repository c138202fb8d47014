// Dumps what the version services give for every file under a folder, one
// line per file, in name order: the fixed file information, the translation
// table and the four strings of the first translation. The same source is
// built for Windows (the system's version library) and for Linux (our
// stand-in), and the two dumps of Wine's own module files must agree.
// Usage: version_dump FOLDER
#include "platform/dos_path.h"
#include "platform/winapi.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char* kStrings[] = {"CompanyName", "FileVersion", "FileDescription", "InternalName"};

std::string escaped(const char* text, std::size_t length) {
  std::string out;
  for (std::size_t i = 0; i < length && text[i] != '\0'; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", c);
    out += (c >= 0x20 && c < 0x7f && c != '\\') ? std::string(1, static_cast<char>(c)) : std::string(hex);
  }
  return out;
}

// The file's name as the version services take it: on Linux through a drive
// of the DOS path layer, on Windows as it stands.
std::string service_name(const std::string& root, const std::string& relative) {
  std::string name = relative;
  std::replace(name.begin(), name.end(), '/', '\\');
#if defined(_WIN32)
  return root + "\\" + name;
#else
  dos_map_drive('S', root);
  return "S:\\" + name;
#endif
}

std::string dump(const std::string& name) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSize(name.c_str(), &handle);
  if (size == 0) return "none";
  std::vector<char> data(size);
  if (!GetFileVersionInfo(name.c_str(), handle, size, data.data())) return "unreadable";
  std::string out;
  void* value = nullptr;
  UINT length = 0;
  if (VerQueryValue(data.data(), "\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
    const auto* info = static_cast<const DWORD*>(value);
    out += "fixed";
    for (std::size_t i = 0; i < sizeof(VS_FIXEDFILEINFO) / sizeof(DWORD); ++i) {
      char word[16];
      std::snprintf(word, sizeof word, " %08lx", static_cast<unsigned long>(info[i]));
      out += word;
    }
  } else {
    out += "fixed none";
  }
  value = nullptr;
  length = 0;
  if (!VerQueryValue(data.data(), "\\VarFileInfo\\Translation", &value, &length) || length < 4)
    return out + " | translation none";
  const auto* pairs = static_cast<const WORD*>(value);
  out += " | translation";
  for (UINT i = 0; i + 1 < length / 2; i += 2) {
    char pair[16];
    std::snprintf(pair, sizeof pair, " %04x/%04x", pairs[i], pairs[i + 1]);
    out += pair;
  }
  for (const char* key : kStrings) {
    char sub_block[96];
    std::snprintf(sub_block, sizeof sub_block, "\\StringFileInfo\\%04x%04x\\%s", pairs[0], pairs[1], key);
    value = nullptr;
    length = 0;
    out += std::string(" | ") + key;
    if (VerQueryValue(data.data(), sub_block, &value, &length) && value != nullptr)
      out += " \"" + escaped(static_cast<const char*>(value), length) + "\"";
    else
      out += " none";
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: version_dump FOLDER\n");
    return 2;
  }
  const std::string root = argv[1];
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error))
    if (entry.is_regular_file(error)) files.push_back(std::filesystem::relative(entry.path(), root).generic_string());
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) std::printf("%s: %s\n", file.c_str(), dump(service_name(root, file)).c_str());
  return files.empty() ? 1 : 0;
}
