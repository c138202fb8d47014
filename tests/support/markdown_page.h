// A Markdown page as the documentation tests read it: the lines of one of its
// sections, the first column of a section's first table, and its code
// blocks in page order with the line that introduces each.
#pragma once

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

inline Lines lines_of_text(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::string read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines under the heading written exactly as `heading` ("### User
// variables"), up to the next heading of the same or a higher level; none
// when the page has no such heading.
inline Lines section_of(const Lines& page, const std::string& heading) {
  const std::size_t level = heading.find(' ');
  Lines found;
  bool inside = false;
  bool fenced = false;
  for (const std::string& line : page) {
    if (line.rfind("```", 0) == 0) fenced = !fenced;
    if (!fenced && line.rfind('#', 0) == 0) {
      const std::size_t line_level = line.find(' ');
      if (inside && line_level <= level) break;
      if (line == heading) {
        inside = true;
        continue;
      }
    }
    if (inside) found.push_back(line);
  }
  return found;
}

// The first cell of every row of the first table among `lines`, without its
// backticks: the header row and the rule under it are left out.
inline Lines first_table_column(const Lines& lines) {
  Lines cells;
  std::size_t row = 0;
  for (const std::string& line : lines) {
    if (line.rfind('|', 0) != 0) {
      if (row > 0) break;
      continue;
    }
    if (row++ < 2) continue;
    std::string cell = line.substr(1, line.find('|', 1) - 1);
    std::string bare;
    for (char c : cell)
      if (c != '`' && c != ' ') bare += c;
    cells.push_back(bare);
  }
  return cells;
}

// A code block: fenced (```) or indented by four blanks. The caption is the
// last line of text before it.
struct CodeBlock {
  bool fenced = false;
  std::string caption;
  Lines lines;
};

inline std::vector<CodeBlock> code_blocks(const Lines& lines) {
  std::vector<CodeBlock> blocks;
  std::string caption;
  bool fenced = false, indented = false, after_blank = true;
  for (const std::string& line : lines) {
    if (fenced) {
      if (line.rfind("```", 0) == 0)
        fenced = false;
      else
        blocks.back().lines.push_back(line);
    } else if (line.rfind("```", 0) == 0) {
      fenced = true;
      indented = false;
      blocks.push_back({true, caption, {}});
    } else if (line.rfind("    ", 0) == 0 && (indented || after_blank)) {
      if (!indented) blocks.push_back({false, caption, {}});
      indented = true;
      blocks.back().lines.push_back(line.substr(4));
    } else {
      indented = false;
      if (!line.empty()) caption = line;
    }
    after_blank = line.empty();
  }
  return blocks;
}
