// Line splitting for the drop-file reader and the DOOR.SYS write-back.
#include "emulator/terminal/drop_file_lines.h"

namespace ventarw::terminal {

std::vector<DropFileLine> split_drop_file_lines(std::string_view bytes) {
  const std::size_t eof = bytes.find('\x1A');
  if (eof != std::string_view::npos) bytes = bytes.substr(0, eof);
  std::vector<DropFileLine> lines;
  // A drop file made by hand in a Windows editor may start with UTF-8's
  // byte-order mark; no host writes one, and it is no part of line 1.
  std::size_t at = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (at < bytes.size()) {
    const std::size_t lf = bytes.find('\n', at);
    const std::size_t stop = lf == std::string_view::npos ? bytes.size() : lf;
    std::size_t text_end = stop;
    while (text_end > at && bytes[text_end - 1] == '\r') --text_end;
    const std::size_t next = lf == std::string_view::npos ? bytes.size() : lf + 1;
    lines.push_back({bytes.substr(at, text_end - at), bytes.substr(text_end, next - text_end)});
    at = next;
  }
  return lines;
}

void wipe(std::string& bytes) {
  volatile char* p = bytes.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
  bytes.clear();
}

}  // namespace ventarw::terminal
