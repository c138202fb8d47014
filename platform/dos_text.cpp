// DOS text-mode reading and writing over plain descriptors. The reader keeps
// its own 64 KiB chunk, read into straight from the file, and finds line
// feeds, Ctrl-Z and carriage returns with memchr; the writer keeps its own
// buffer so that a failed write is seen at once and nothing written after it
// can reach the file.
#include "platform/dos_text.h"

#include "platform/dos_watch.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kEndOfFile = 26;  // Ctrl-Z

// The system's calls on a descriptor, as an unbuffered C stream makes them.
#ifdef _WIN32
long long read_some(int fd, void* into, std::size_t count) { return _read(fd, into, static_cast<unsigned>(count)); }
long long write_some(int fd, const void* from, std::size_t count) {
  return _write(fd, from, static_cast<unsigned>(count));
}
long seek(int fd, long offset, int whence) { return _lseek(fd, offset, whence); }
int close_file(int fd) { return _close(fd); }
#else
long long read_some(int fd, void* into, std::size_t count) { return ::read(fd, into, count); }
long long write_some(int fd, const void* from, std::size_t count) { return ::write(fd, from, count); }
off_t seek(int fd, off_t offset, int whence) { return lseek(fd, offset, whence); }
int close_file(int fd) { return ::close(fd); }
#endif

// The kind of file open at a descriptor (its st_mode's type bits); 0 when it
// cannot be told.
unsigned file_kind(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 ? static_cast<unsigned>(info.st_mode & S_IFMT) : 0u;
}

// Ends the file at its position; a device such as a terminal has no end to
// set and counts as done.
bool cut_here(int fd) {
  const auto end = seek(fd, 0, SEEK_CUR);
  if (end < 0) return false;
#ifdef _WIN32
  return _chsize(fd, end) == 0;
#else
  struct stat info;
  if (fstat(fd, &info) != 0) return false;
  return !S_ISREG(info.st_mode) || ftruncate(fd, end) == 0;
#endif
}

// Opens the file of a DOS name (dos_open resolves and opens in one step); -1
// with errno set when it opens nothing. A folder is refused, as DOS refuses
// it: only an open for reading needs the test, since the system opens no
// folder for writing; `kind` is then the file's kind (file_kind).
int open_native(const char* dos_name, int flags, unsigned* kind = nullptr) {
  if (dos_name == nullptr) {
    errno = ENOENT;
    return -1;
  }
  const int fd = dos_open(dos_name, flags);
  if (fd < 0 || (flags & (O_WRONLY | O_RDWR)) != 0) return fd;
  const unsigned found = file_kind(fd);
  if (kind != nullptr) *kind = found;
  if (found != S_IFDIR) return fd;
  close_file(fd);
  errno = EISDIR;  // for the watcher: the name is there, but no file
  return -1;
}

}  // namespace

bool DosTextReader::open(const char* dos_name) {
  close();
  // The chunk is taken on the first open and kept for later ones; without it
  // no file is opened.
  // The chunk has kScanSlack bytes more, so that its marking may load whole
  // blocks past the bytes read (what it finds there is not counted).
  if (chunk_ == nullptr || marks_ == nullptr) {
    chunk_.reset(new (std::nothrow) unsigned char[kChunkSize + kScanSlack]);
    marks_.reset(new (std::nothrow) std::uint64_t[2 * kMarkWords]);
    if (chunk_ == nullptr || marks_ == nullptr) return false;
    std::memset(chunk_.get() + kChunkSize, 0, kScanSlack);
  }
  unsigned kind = 0;
  fd_ = open_native(dos_name, O_RDONLY, &kind);
  dos_watch_open(dos_name, false, fd_ >= 0, errno);
  at_start_ = kind == S_IFREG;
  return fd_ >= 0;
}

void DosTextReader::close() {
  if (fd_ >= 0) close_file(fd_);
  fd_ = -1;
  pos_ = 0;
  fill_ = 0;
  ctrl_z_ = 0;
  end_ = false;
  at_start_ = false;
}

bool DosTextReader::rewind() {
  // A file that can seek is often asked to before it is read: a plain file
  // not read since it was opened is at its start already.
  if (fd_ < 0 || (!at_start_ && seek(fd_, 0, SEEK_SET) != 0)) return false;
  pos_ = 0;
  fill_ = 0;
  ctrl_z_ = 0;
  end_ = false;
  return true;
}

// The end flag is sticky, as a C stream's is: once the end, a Ctrl-Z or a read
// error has been met, no further byte is taken from the file. One read per
// fill: a short one is no end (the file may grow, or be a device), and the
// next fill asks again; only a read that gives nothing ends the file, so the
// system is asked once for the end, where a stream's read asks again to fill
// its request and then once more for the next.
bool DosTextReader::refill() {
  if (end_ || fd_ < 0) return false;
  const long long got = read_some(fd_, chunk_.get(), kChunkSize);
  at_start_ = false;
  fill_ = got > 0 ? static_cast<std::size_t>(got) : 0;
  pos_ = 0;
  if (fill_ == 0) end_ = true;
  // One search per chunk for its first Ctrl-Z, not one per line: no line
  // reads past it, since reaching it ends the file.
  ctrl_z_ = find(kEndOfFile, 0);
  mark_chunk();
  ++fills_;
  return fill_ > 0;
}

std::size_t DosTextReader::find(unsigned char byte, std::size_t from) const {
  const void* hit = std::memchr(chunk_.get() + from, byte, fill_ - from);
  return hit != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - chunk_.get()) : fill_;
}

namespace {

// Appends the bytes of [from, to) to the line without their carriage returns.
std::size_t copy_without_returns(const unsigned char* from, const unsigned char* to, char* out) {
  char* const start = out;
  while (from < to) {
    const void* hit = std::memchr(from, kCarriageReturn, static_cast<std::size_t>(to - from));
    const unsigned char* const run_end = hit != nullptr ? static_cast<const unsigned char*>(hit) : to;
    std::memcpy(out, from, static_cast<std::size_t>(run_end - from));
    out += run_end - from;
    from = run_end + (hit != nullptr ? 1 : 0);
  }
  return static_cast<std::size_t>(out - start);
}

}  // namespace

bool DosTextReader::read_line(char* buffer, std::size_t limit) {
  if (limit == 0 || fd_ < 0) return false;
  const std::size_t room = limit - 1;  // fgets with a limit of 1 stores just the zero
  std::size_t stored = 0;
  bool got = false;
  while (stored < room) {
    if (pos_ == fill_ && !refill()) break;
    // Scan what the chunk holds, but never more bytes than the line has room
    // for: each byte stores at most one character, so a line feed past that
    // span stays for the next line, as fgets leaves it.
    const unsigned char* const from = chunk_.get() + pos_;
    const std::size_t span = std::min(fill_ - pos_, room - stored);
    const void* line_feed = std::memchr(from, kLineFeed, span);
    const unsigned char* const scan_end =
        line_feed != nullptr ? static_cast<const unsigned char*>(line_feed) : from + span;
    const unsigned char* const ctrl_z = chunk_.get() + ctrl_z_ < scan_end ? chunk_.get() + ctrl_z_ : nullptr;
    const unsigned char* const text_end = ctrl_z != nullptr ? ctrl_z : scan_end;
    const std::size_t copied = copy_without_returns(from, text_end, buffer + stored);
    stored += copied;
    if (copied > 0) got = true;
    if (ctrl_z != nullptr) {
      end_ = true;
      pos_ = fill_;  // the rest of the chunk is past the end of the file
      break;
    }
    if (line_feed != nullptr) {
      got = true;
      pos_ = static_cast<std::size_t>(scan_end + 1 - chunk_.get());
      break;
    }
    pos_ += span;
  }
  if (!got && room > 0) return false;
  buffer[stored] = '\0';
  return true;
}

namespace {

// The line feeds, carriage returns and zero bytes among 64 bytes, one bit
// per byte.
struct Marks64 {
  std::uint64_t feeds;
  std::uint64_t returns;
  std::uint64_t zeros;
};

#if defined(__SSE2__)
Marks64 marks_of(const unsigned char* bytes) {
  const __m128i line_feed = _mm_set1_epi8(static_cast<char>(kLineFeed));
  const __m128i carriage_return = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
  const __m128i zero = _mm_setzero_si128();
  Marks64 m{0, 0, 0};
  for (unsigned k = 0; k < 4; ++k) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
    const auto feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, line_feed)));
    const auto returns = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, carriage_return)));
    const auto zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, zero)));
    m.feeds |= std::uint64_t{feeds} << (16 * k);
    m.returns |= std::uint64_t{returns} << (16 * k);
    m.zeros |= std::uint64_t{zeros} << (16 * k);
  }
  return m;
}
#else
Marks64 marks_of(const unsigned char* bytes) {
  Marks64 m{0, 0, 0};
  for (unsigned i = 0; i < 64; ++i) {
    m.feeds |= std::uint64_t{bytes[i] == kLineFeed} << i;
    m.returns |= std::uint64_t{bytes[i] == kCarriageReturn} << i;
    m.zeros |= std::uint64_t{bytes[i] == 0} << i;
  }
  return m;
}
#endif

// The bytes that keep a line from being a view: zero bytes, and carriage
// returns with no line feed just after (next_feeds: the next 64 bytes').
std::uint64_t blocking(const Marks64& m, std::uint64_t next_feeds) {
  return m.zeros | (m.returns & ~((m.feeds >> 1) | (next_feeds << 63)));
}

}  // namespace

namespace {

// Marks the 64-byte words of the chunk; with kFindBlocking, gives whether
// any word but the last has a blocking byte (which costs one more operation
// a word, so only a reader that reads runs of views takes it).
template <bool kFindBlocking>
std::uint64_t mark_words(const unsigned char* chunk, std::uint64_t* marks, std::size_t words) {
  Marks64 before = marks_of(chunk);
  std::uint64_t any = 0;
  for (std::size_t w = 1; w < words; ++w) {
    const Marks64 m = marks_of(chunk + 64 * w);
    marks[2 * (w - 1)] = before.feeds;
    const std::uint64_t blocked = blocking(before, m.feeds);
    marks[2 * (w - 1) + 1] = blocked;
    if constexpr (kFindBlocking) any |= blocked;
    before = m;
  }
  marks[2 * (words - 1)] = before.feeds;
  marks[2 * (words - 1) + 1] = blocking(before, 0);
  return any;
}

}  // namespace

// The bytes after the fill up to the next 64 are zeroed, so that only read
// bytes are marked and a stray line feed past the fill is never one; so are
// kViewSlack more, which a view's reader may load. A
// carriage return last in the fill has no line feed after it, as far as this
// chunk goes.
void DosTextReader::mark_chunk() {
  view_end_ = std::min(fill_, ctrl_z_);
  const std::size_t words = (fill_ + 63) / 64;
  if (words == 0) return;  // no view is read from an empty fill
  std::memset(chunk_.get() + fill_, 0, words * 64 - fill_ + kViewSlack);
  if (!runs_) {
    mark_words<false>(chunk_.get(), marks_.get(), words);
    return;
  }
  blocking_at_ = view_end_;
  const std::uint64_t any = mark_words<true>(chunk_.get(), marks_.get(), words);
  // Most chunks hold no blocking byte at all; the zeros past the fill are
  // marked too, but no view reaches them.
  const unsigned tail = fill_ % 64;
  const std::uint64_t last =
      marks_[2 * (words - 1) + 1] & (tail != 0 ? (std::uint64_t{1} << tail) - 1 : ~std::uint64_t{0});
  if (any != 0 || last != 0) blocking_at_ = next_blocking(0);
}

std::size_t DosTextReader::next_blocking(std::size_t from) const {
  if (from >= view_end_) return view_end_;
  std::size_t w = from / 64;
  std::uint64_t blocked = marks_[2 * w + 1] & (~std::uint64_t{0} << (from % 64));
  while (blocked == 0) {
    if (64 * ++w >= view_end_) return view_end_;
    blocked = marks_[2 * w + 1];
  }
  return std::min(view_end_, 64 * w + static_cast<std::size_t>(std::countr_zero(blocked)));
}

// The first line feed from pos_ on within the span a view may take; any
// blocking byte before it makes the line one to copy. Most lines end within
// the 64 bytes they start in.
std::size_t DosTextReader::plain_line_feed(std::size_t limit) const {
  std::size_t w = pos_ / 64;
  const unsigned shift = pos_ % 64;
  std::uint64_t feeds = marks_[2 * w] >> shift;
  std::size_t at;
  if (feeds != 0) {
    const auto length = static_cast<unsigned>(std::countr_zero(feeds));
    if (((marks_[2 * w + 1] >> shift) & ((std::uint64_t{1} << length) - 1)) != 0) return fill_;
    at = pos_ + length;
  } else {
    if (marks_[2 * w + 1] >> shift != 0) return fill_;
    for (;;) {
      if (64 * ++w >= view_end_ || 64 * w - pos_ >= limit - 1) return fill_;
      feeds = marks_[2 * w];
      const std::uint64_t below = feeds != 0 ? (feeds & (0 - feeds)) - 1 : ~std::uint64_t{0};
      if ((marks_[2 * w + 1] & below) != 0) return fill_;
      if (feeds != 0) break;
    }
    at = 64 * w + static_cast<std::size_t>(std::countr_zero(feeds));
  }
  return at < view_end_ && at - pos_ < limit - 1 ? at : fill_;
}

bool DosTextReader::read_copy(char* buffer, std::size_t limit, std::string_view& line) {
  if (!read_line(buffer, limit)) return false;
  line = std::string_view(buffer, std::strlen(buffer));
  return true;
}

namespace {

// How each mode changes the file, as the watcher is told before the open.
// Columns: mode, way.
struct ModeChange {
  DosTextWriter::Mode mode;
  DosChangeWay way;
};
constexpr ModeChange kModeChanges[] = {
    {DosTextWriter::Mode::Append, kDosChangeAppend},
    {DosTextWriter::Mode::Truncate, kDosChangeEmpty},
    {DosTextWriter::Mode::Overwrite, kDosChangeRewrite},
    {DosTextWriter::Mode::Replace, kDosChangeRewrite},
};

DosChangeWay change_of(DosTextWriter::Mode mode) {
  for (const ModeChange& row : kModeChanges)
    if (row.mode == mode) return row.way;
  return kDosChangeRewrite;
}

}  // namespace

bool DosTextWriter::open(const char* dos_name, Mode mode) {
  close();
  replace_at_close_ = false;
  // A watcher that cannot keep what it needs to undo the change refuses it;
  // the open then fails as one the system refused.
  if (!dos_watch_change(dos_name, change_of(mode))) {
    dos_watch_open(dos_name, true, false, errno);
    return false;
  }
  bool in_place = mode == Mode::Overwrite;
  switch (mode) {
    case Mode::Append:
      fd_ = open_native(dos_name, O_WRONLY | O_CREAT | O_APPEND);
      break;
    case Mode::Truncate:
      fd_ = open_native(dos_name, O_WRONLY | O_CREAT | O_TRUNC);
      break;
    case Mode::Overwrite:
      break;
    case Mode::Replace:
      switch (replacement_.begin(dos_name)) {
        case DosReplacement::Way::Refused:
          dos_watch_open(dos_name, true, false, errno);
          return false;
        case DosReplacement::Way::Sibling:
          fd_ = replacement_.fd();
          if (fd_ < 0) replacement_.discard();
          replace_at_close_ = fd_ >= 0;
          break;
        case DosReplacement::Way::InPlace:
          in_place = true;
          break;
      }
      break;
  }
  if (in_place) {
    // An existing file is opened as it is; only a missing one is created.
    fd_ = open_native(dos_name, O_RDWR);
    if (fd_ < 0) fd_ = open_native(dos_name, O_WRONLY | O_CREAT | O_TRUNC);
  }
  if (fd_ < 0) {
    dos_watch_open(dos_name, true, false, errno);
    return false;
  }
  failed_ = false;
  used_ = 0;
  written_ = 0;
  cut_at_close_ = in_place;
  watch_ = dos_watch_open(dos_name, true, true, 0);
  return true;
}

bool DosTextWriter::close() {
  if (fd_ < 0) return !failed_;
  push();
  if (cut_at_close_ && !failed_ && !cut_here(fd_)) failed_ = true;
  if (close_file(fd_) != 0) failed_ = true;
  // No fsync before the rename: the fault guarded against is a process
  // stopped mid-write, which leaves the old file whole, not a power cut,
  // which could leave the renamed file without its bytes.
  if (replace_at_close_ && (failed_ || !replacement_.commit())) {
    replacement_.discard();
    failed_ = true;
  }
  fd_ = -1;
  used_ = 0;
  cut_at_close_ = false;
  replace_at_close_ = false;
  if (watch_ != 0) dos_watch_close(watch_, written_, failed_);
  watch_ = 0;
  return !failed_;
}

// Hands the buffered bytes to the system. On a failure the bytes are dropped
// and the stream stays failed: no later write can land after a gap.
void DosTextWriter::push() {
  if (used_ == 0 || fd_ < 0) return;
  if (!failed_) {
    const std::size_t stored = store(pending_, used_);
    written_ += stored;
    if (stored != used_) failed_ = true;
  }
  used_ = 0;
}

// The system's own write, again after a partial write, never after a failed
// one, as an unbuffered stream's would be.
std::size_t DosTextWriter::store(const char* bytes, std::size_t length) {
  std::size_t stored = 0;
  while (stored < length) {
    const long long n = write_some(fd_, bytes + stored, length - stored);
    if (n <= 0) break;
    stored += static_cast<std::size_t>(n);
  }
  return stored;
}

void DosTextWriter::raw(const char* bytes, std::size_t length) {
  if (failed_ || fd_ < 0) return;
  while (length > 0) {
    if (used_ == sizeof pending_) {
      push();
      if (failed_) return;
    }
    const std::size_t n = std::min(length, sizeof pending_ - used_);
    std::memcpy(pending_ + used_, bytes, n);
    used_ += n;
    bytes += n;
    length -= n;
  }
}

void DosTextWriter::write(const char* text, std::size_t length) {
  if (text == nullptr) return;
  std::size_t start = 0;
  while (start < length) {
    const void* hit = std::memchr(text + start, kLineFeed, length - start);
    if (hit == nullptr) {
      raw(text + start, length - start);
      return;
    }
    const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - text);
    raw(text + start, at - start);
    // A carriage return just before, in this same call, already began the pair.
    if (at > 0 && static_cast<unsigned char>(text[at - 1]) == kCarriageReturn)
      raw("\n", 1);
    else
      raw("\r\n", 2);
    start = at + 1;
  }
}

// A text with no line feed that fits in the buffer goes in whole, as the
// general path would put it there.
void DosTextWriter::write(const char* text) {
  if (text == nullptr) return;
  const std::size_t length = std::strlen(text);
  if (!failed_ && fd_ >= 0 && length <= sizeof pending_ - used_ && std::memchr(text, kLineFeed, length) == nullptr) {
    std::memcpy(pending_ + used_, text, length);
    used_ += length;
    return;
  }
  write(text, length);
}

// Characters that fit in the buffer are stored at once; the buffer is handed
// on only when full and more comes, as one character at a time would do.
void DosTextWriter::put(char c, std::size_t count) {
  const bool line_feed = static_cast<unsigned char>(c) == kLineFeed;
  if (!failed_ && fd_ >= 0 && count <= (sizeof pending_ - used_) / (line_feed ? 2 : 1)) {
    if (line_feed) {
      for (std::size_t i = 0; i < count; ++i) {
        pending_[used_++] = '\r';
        pending_[used_++] = '\n';
      }
    } else if (count == 1) {
      pending_[used_++] = c;
    } else {
      std::memset(pending_ + used_, c, count);
      used_ += count;
    }
    return;
  }
  for (std::size_t i = 0; i < count && !failed_; ++i) {
    if (line_feed)
      raw("\r\n", 2);
    else
      raw(&c, 1);
  }
}

// The buffer goes to the system: no stream keeps bytes of its own.
void DosTextWriter::flush() { push(); }
