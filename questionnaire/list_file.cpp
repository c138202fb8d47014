// List files in list-box order, so that the answer written is the item at the
// position the caller chose, also when the file is not in sorted order. A
// file already in order is read through once, keeping only the wanted lines;
// only a file out of order is read whole and sorted.
#include "questionnaire/list_file.h"

#include "platform/dos_text.h"
#include "platform/text_order.h"
#include "platform/winapi.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t kLineLimit = 500;  // the dialog builder's: the list box holds these lines

}  // namespace

// On Windows the system's lstrcmpi decides, as it does for the host's list
// boxes. Elsewhere lstrcmpi is our own, whose order is taken here without
// copying the lines to end them with a zero.
int list_order(std::string_view a, std::string_view b) {
#if defined(_WIN32)
  return lstrcmpi(std::string(a).c_str(), std::string(b).c_str());
#else
  return compare_text_1252(a, b);
#endif
}

bool ListFile::load(const char* dos_name, std::span<const std::uint16_t> wanted) {
  DosTextReader file;
  if (!file.open(dos_name)) return false;
  wanted_.assign(wanted.begin(), wanted.end());
  // The host gives a multiple selection in ascending order already.
  if (!std::is_sorted(wanted_.begin(), wanted_.end())) std::sort(wanted_.begin(), wanted_.end());
  wanted_.erase(std::unique(wanted_.begin(), wanted_.end()), wanted_.end());
  // A file that cannot be read a second time (a pipe) is kept whole at once.
  if (file.rewind() && load_in_order(file)) return true;
  file.rewind();
  load_all(file);
  return true;
}

namespace {

// Two lines that stand in the reader's chunk, which can be read past them:
// their order found where they lie, stopping at the first differing byte.
int list_order_in_chunk(std::string_view a, std::string_view b) {
#if defined(_WIN32)
  return list_order(a, b);
#else
  return compare_text_1252_padded(a, b);
#endif
}

}  // namespace

// False, with nothing decided, when the file turns out not to be in order
// (or a line is lost to a refill of the reader's chunk, which only a line of
// hundreds of carriage returns can bring about): the caller reads it again.
// The lines the chunk holds whole come one after another as views, each
// compared with the one before where both lie; any other line, and the
// first of each chunk, is read the general way.
bool ListFile::load_in_order(DosTextReader& file) {
  text_.clear();
  starts_.clear();
  // Lines that are not views into the reader's chunk alternate between two
  // buffers, so that the line before stays readable for the comparison.
  char buffers[2][kLineLimit];
  int slot = 0;
  std::string_view before;
  bool before_in_chunk = false;
  std::uint64_t before_fills = 0;
  std::size_t position = 0;
  std::size_t next_wanted = 0;
  // The next position to keep; past every line once all are kept.
  const auto wanted_at = [this](std::size_t k) { return k < wanted_.size() ? wanted_[k] : SIZE_MAX; };
  std::size_t keep = wanted_at(0);
  const auto take = [&](std::string_view line) {
    if (position == keep) {
      starts_.push_back(text_.size());
      text_.append(line);
      text_.push_back('\0');
      keep = wanted_at(++next_wanted);
    }
    ++position;
  };
  const auto in_chunk = [&](std::string_view line) {
    if (position > 0 && (before_in_chunk ? list_order_in_chunk(before, line) : list_order(before, line)) > 0)
      return false;
    take(line);
    before = line;
    before_in_chunk = true;
    return true;
  };
  for (std::string_view line;;) {
    if (!file.read_views(kLineLimit, in_chunk)) return false;
    if (before_in_chunk) before_fills = file.fills();
    // A refill may come with this read: the line before is moved out of the
    // chunk first, where the chunk has less than a line left.
    if (before_in_chunk && file.buffered() < kLineLimit) {
      std::memcpy(buffers[slot ^ 1], before.data(), before.size());
      before = std::string_view(buffers[slot ^ 1], before.size());
      before_in_chunk = false;
    }
    if (!file.read_view(buffers[slot], kLineLimit, line)) break;
    if (position > 0) {
      if (before_in_chunk && file.fills() != before_fills) return false;
      if (list_order(before, line) > 0) return false;
    }
    take(line);
    before = line;
    before_in_chunk = line.data() != buffers[slot];
    before_fills = file.fills();
    if (!before_in_chunk) slot ^= 1;
  }
  size_ = position;
  sorted_ = false;
  return true;
}

void ListFile::load_all(DosTextReader& file) {
  text_.clear();
  starts_.clear();
  char line[kLineLimit];
  bool in_order = true;
  while (file.read_line(line, sizeof line)) {
    if (!starts_.empty() && list_order(text_.data() + starts_.back(), line) > 0) in_order = false;
    starts_.push_back(text_.size());
    text_.append(line, std::strlen(line) + 1);
  }
  if (!in_order)
    std::stable_sort(starts_.begin(), starts_.end(), [this](std::size_t a, std::size_t b) {
      return list_order(text_.data() + a, text_.data() + b) < 0;
    });
  size_ = starts_.size();
  sorted_ = true;
}

const char* ListFile::line(std::size_t position) const {
  if (sorted_) return text_.data() + starts_[position];
  const auto at = std::lower_bound(wanted_.begin(), wanted_.end(), position);
  return text_.data() + starts_[static_cast<std::size_t>(at - wanted_.begin())];
}
