// Input splitting, the scratch folder and the descriptor count of the fuzz
// targets.
#include "fuzz/fuzz_input.h"

#include "platform/dos_path.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fuzz {

namespace {

constexpr std::string_view kMarker = "@@";
constexpr std::size_t kNameLimit = 12;  // a DOS name: 8, a dot, 3

bool plain_name(std::string_view name) {
  if (name.empty() || name.size() > kNameLimit || name == "." || name == "..") return false;
  for (const char c : name) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '.' && c != '_' && c != '-') return false;
  }
  return true;
}

}  // namespace

std::vector<InputFile> split_input(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  std::vector<InputFile> files;
  files.push_back({"", {}});
  std::size_t start = 0;  // of the current file's bytes
  std::size_t line = 0;   // start of the line being looked at
  while (line <= all.size()) {
    const std::size_t end = all.find('\n', line);
    const std::size_t line_end = end == std::string_view::npos ? all.size() : end;
    if (all.substr(line, kMarker.size()) == kMarker) {
      files.back().bytes = all.substr(start, line - start);
      files.push_back({std::string(all.substr(line + kMarker.size(), line_end - line - kMarker.size())), {}});
      start = end == std::string_view::npos ? all.size() : end + 1;
    }
    if (end == std::string_view::npos) break;
    line = end + 1;
  }
  files.back().bytes = all.substr(start);
  return files;
}

std::string_view find_file(const std::vector<InputFile>& files, std::string_view name) {
  for (const InputFile& f : files)
    if (f.name == name) return f.bytes;
  return {};
}

Scratch& Scratch::instance() {
  static Scratch scratch;
  return scratch;
}

Scratch::Scratch() {
  std::error_code error;
  const std::filesystem::path shm = "/dev/shm";
  const std::filesystem::path base =
      std::filesystem::is_directory(shm, error) ? shm : std::filesystem::temp_directory_path();
  std::string pattern = (base / "brenvik-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) fail("cannot make the scratch folder");
  path_ = pattern;
  // The only drive: names without one are taken on C: too, so no name a
  // script holds reaches the process's own folder or a drive the
  // environment carried in.
  dos_clear_drives();
  dos_map_drive('C', path_);
  // The path layer keeps a drive's root open from its first lookup on: made
  // now, before any input is counted, it is no descriptor an input took.
  (void)dos_is_folder("C:\\");
}

// The folder goes with the process; a crash leaves it for inspection.
Scratch::~Scratch() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void Scratch::reset(const std::vector<InputFile>& files, std::string_view first_name) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(path_, error))
    std::filesystem::remove_all(entry.path(), error);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string_view name = i == 0 ? first_name : std::string_view(files[i].name);
    if (plain_name(name) && name != kHostAnswers) write(name, files[i].bytes);
  }
}

void Scratch::write(std::string_view name, std::string_view bytes) {
  std::ofstream out(path_ + "/" + std::string(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int lowest_free_descriptor() {
  Scratch::instance();  // its drive's root, held from then on, is counted in every time
  const int fd = dup(STDIN_FILENO);
  if (fd >= 0) close(fd);
  return fd;
}

void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzz
