// A list file as a list box shows it: its lines read as the dialog builder
// reads them, in the list box's order (case-insensitive, ties in file order),
// kept only at the positions asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ListFile {
 public:
  // Reads the file and keeps the lines at the positions `wanted` (in any
  // order, repeats allowed). False when the file cannot be opened.
  bool load(const char* dos_name, std::span<const std::uint16_t> wanted);
  std::size_t size() const { return size_; }
  // The line at `position`, one of the wanted positions below size().
  const char* line(std::size_t position) const;

 private:
  bool load_in_order(class DosTextReader& file);
  void load_all(DosTextReader& file);

  std::size_t size_ = 0;
  std::string text_;                   // the lines kept, each ended by its zero
  std::vector<std::uint16_t> wanted_;  // the wanted positions, ascending, each once
  std::vector<std::size_t> starts_;    // where each wanted line starts (in order), or every line (sorted)
  bool sorted_ = false;                // the whole file was kept and sorted: starts_ is in list-box order
};

// lstrcmpi's order of two lines, on texts that need no terminating zero:
// negative, zero or positive as a sorts before, with or after b.
int list_order(std::string_view a, std::string_view b);
