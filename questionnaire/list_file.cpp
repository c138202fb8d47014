// List files in list-box order, so that the answer written is the item at the
// position the caller chose, also when the file is not in sorted order. The
// lines stay in one buffer, and a file already in order is not sorted again.
#include "questionnaire/list_file.h"

#include "platform/dos_text.h"
#include "platform/winapi.h"

#include <algorithm>
#include <cstring>

bool ListFile::load(const char* dos_name) {
  DosTextReader file;
  if (!file.open(dos_name)) return false;
  char line[500];
  bool in_order = true;
  while (file.read_line(line, sizeof line)) {
    if (!starts_.empty() && lstrcmpi(text_.data() + starts_.back(), line) > 0) in_order = false;
    starts_.push_back(text_.size());
    text_.append(line, std::strlen(line) + 1);
  }
  if (!in_order)
    std::stable_sort(starts_.begin(), starts_.end(), [this](std::size_t a, std::size_t b) {
      return lstrcmpi(text_.data() + a, text_.data() + b) < 0;
    });
  return true;
}
