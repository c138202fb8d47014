// List files in list-box order, so that the answer written is the item at the
// position the caller chose, also when the file is not in sorted order.
#include "questionnaire/list_file.h"

#include "platform/dos_text.h"
#include "platform/winapi.h"

#include <algorithm>

bool ListFile::load(const char* dos_name) {
  DosTextReader file;
  if (!file.open(dos_name)) return false;
  char line[500];
  while (file.read_line(line, sizeof line)) lines_.emplace_back(line);
  std::stable_sort(lines_.begin(), lines_.end(),
                   [](const std::string& a, const std::string& b) { return lstrcmpi(a.c_str(), b.c_str()) < 0; });
  return true;
}
