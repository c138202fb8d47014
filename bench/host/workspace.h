// The throw-away world one host benchmark serves: a temporary folder with a
// copy of the registration example as drive C: and a database of one user,
// removed again when the benchmark ends.
#pragma once

#include <filesystem>
#include <map>
#include <string>

class Workspace {
 public:
  explicit Workspace(const std::filesystem::path& examples);
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  std::filesystem::path root() const { return root_; }
  std::filesystem::path drive() const { return root_ / "c"; }
  std::filesystem::path database() const { return root_ / "host.db"; }

  // How many answer sets the answers file holds, by the caller marker each
  // one carries ("" counts those without one).
  std::map<std::string, unsigned> answer_sets() const;
  // The records in the answers file, marked or not.
  std::size_t answer_count() const;

 private:
  std::filesystem::path root_;
};
