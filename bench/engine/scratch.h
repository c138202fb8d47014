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
  // The bytes of a file below C:, none when it is missing.
  std::string read(const std::string& relative) const;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};
