// The benchmarks' scratch folder: made fresh for one program run, mapped as
// drive C: for the module and the floors alike, and removed at the end.
#pragma once

#include <filesystem>
#include <string>

class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // Writes bytes into the file at the DOS name's path below C:, folders made.
  void write(const std::string& relative, const std::string& bytes) const;
  // Size of a file below C:, 0 when it is missing.
  std::uintmax_t size(const std::string& relative) const;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};
