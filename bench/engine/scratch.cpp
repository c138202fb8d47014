// The scratch folder lies in the system's temporary folder, so that the file
// work measured is that of an ordinary local file system.
#include "bench/engine/scratch.h"

#include "platform/dos_path.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

Scratch::Scratch() {
  std::string pattern = (std::filesystem::temp_directory_path() / "brenvik-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
  path_ = pattern;
  dos_map_drive('C', path_.string());
}

Scratch::~Scratch() {
  dos_map_drive('C', "");
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void Scratch::write(const std::string& relative, const std::string& bytes) const {
  const std::filesystem::path file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string Scratch::read(const std::string& relative) const {
  std::ifstream in(path_ / relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
