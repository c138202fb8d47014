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
  std::size_t size() const { return starts_.size(); }
  const char* line(std::size_t position) const { return text_.data() + starts_[position]; }

 private:
  std::string text_;                 // every line, each ended by its zero
  std::vector<std::size_t> starts_;  // where each line starts, in list-box order
};
