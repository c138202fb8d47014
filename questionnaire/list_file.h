// A list file as a list box shows it: its lines read as the dialog builder
// reads them, in the list box's order (case-insensitive, ties in file order).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class ListFile {
 public:
  // False when the file cannot be opened.
  bool load(const char* dos_name);
  std::size_t size() const { return lines_.size(); }
  const char* line(std::size_t position) const { return lines_[position].c_str(); }

 private:
  std::vector<std::string> lines_;
};
