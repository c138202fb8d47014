// DOS text files over plain descriptors, as every build reads and writes them:
// reading drops carriage returns, stops at Ctrl-Z and ends lines at a line
// feed, with the line limit and end-of-file flag of C's fgets and feof;
// writing stores each line feed as carriage return and line feed.
#pragma once

#include "platform/dos_path.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

// A text file open for reading. File names are DOS paths (dos_path.h). Each
// open, and each close of a writer, is told to the program's file watcher
// if it has one (dos_watch.h); the module is never told anything back.
class DosTextReader {
 public:
  DosTextReader() = default;
  ~DosTextReader() { close(); }
  DosTextReader(const DosTextReader&) = delete;
  DosTextReader& operator=(const DosTextReader&) = delete;

  // Opens an existing file; false for a missing file or a folder.
  bool open(const char* dos_name);
  bool is_open() const { return fd_ >= 0; }
  void close();
  // Starts again from the file's first byte without opening it again, as if
  // just opened; false (and nothing changed) for a file that cannot seek,
  // such as a pipe.
  bool rewind();

  // Reads one line as fgets(buffer, limit) would, without its line feed:
  // at most limit - 1 characters, a line feed consumed only when it fits.
  // False when the end (or a read error) came before any character; the
  // buffer is then left untouched. Carriage returns are dropped and do not
  // count; Ctrl-Z ends the file.
  bool read_line(char* buffer, std::size_t limit);
  // Reads the same line as read_line(buffer, limit), but without copying it
  // where it can: a line that lies whole in the chunk, ended there by its
  // line feed, with no zero byte and no carriage return but one right before
  // the line feed, is given as a view into the chunk and buffer is left as it
  // was; any other line is read into buffer as read_line reads it. Either
  // way `line` holds the line's text up to its first zero byte, and the byte
  // just past it can be read (a carriage return, a line feed or the zero).
  // A view into the chunk stays valid until the chunk is next refilled, and
  // kViewSlack bytes past its end can be read (what they hold is no line's).
  bool read_view(char* buffer, std::size_t limit, std::string_view& line) {
    if (pos_ < fill_ && limit > 1) {
      // Most lines end within the 64 bytes of marks they start in, or the
      // next 64; a line with a blocking byte before its line feed is copied.
      const std::size_t w = pos_ / 64;
      const unsigned shift = pos_ % 64;
      const std::uint64_t feeds = marks_[2 * w] >> shift;
      const std::uint64_t blocking = marks_[2 * w + 1] >> shift;
      std::size_t length;
      if (feeds != 0) {
        length = static_cast<std::size_t>(std::countr_zero(feeds));
        if ((blocking & ((std::uint64_t{1} << length) - 1)) != 0) return read_copy(buffer, limit, line);
      } else if (blocking == 0 && 64 * (w + 1) < view_end_ && marks_[2 * w + 2] != 0) {
        const auto next = static_cast<unsigned>(std::countr_zero(marks_[2 * w + 2]));
        if ((marks_[2 * w + 3] & ((std::uint64_t{1} << next) - 1)) != 0) return read_copy(buffer, limit, line);
        length = 64 - shift + next;
      } else {
        const std::size_t line_feed = plain_line_feed(limit);
        if (line_feed == fill_) return read_copy(buffer, limit, line);
        length = line_feed - pos_;
      }
      if (pos_ + length >= view_end_ || length >= limit - 1) return read_copy(buffer, limit, line);
      const char* const from = reinterpret_cast<const char*>(chunk_.get()) + pos_;
      line = std::string_view(from, length > 0 && from[length - 1] == '\r' ? length - 1 : length);
      pos_ += length + 1;
      return true;
    }
    return read_copy(buffer, limit, line);
  }
  // Reads the same line as read_line(buffer, limit) and gives it ended by a
  // zero: where read_view would give a view, the line ends in the chunk (its
  // carriage return or line feed, already taken, becomes the zero) and
  // buffer is left as it was; otherwise the line is read into buffer. Null
  // where read_line gives false. Valid until the chunk is next refilled.
  const char* read_terminated(char* buffer, std::size_t limit) {
    std::string_view line;
    if (!read_view(buffer, limit, line)) return nullptr;
    if (line.data() == buffer) return buffer;
    const auto at = static_cast<std::size_t>(line.data() + line.size() - reinterpret_cast<const char*>(chunk_.get()));
    chunk_[at] = '\0';
    return line.data();
  }
  // Gives take(line) each line from the read position on, in file order,
  // that read_view(buffer, limit) would give as a view, for as long as such
  // lines follow one another in the chunk and take returns true; the first
  // line read_view would copy, or one the chunk does not hold whole, is left
  // for read_view. Nothing is refilled here, so every line given stays valid
  // until the next read that refills. False when take asked to stop.
  // One word of line-feed marks serves the lines ending in its 64 bytes, and
  // the chunk's next blocking byte is found once, not once per line.
  template <class Take>
  bool read_views(std::size_t limit, Take&& take) {
    // From the first run on, each fill finds its first blocking byte.
    if (!runs_) {
      runs_ = true;
      if (pos_ < fill_) blocking_at_ = next_blocking(pos_);
    }
    std::size_t pos = pos_;
    if (pos >= fill_ || pos >= view_end_ || limit <= 1) return true;
    if (pos > blocking_at_) blocking_at_ = next_blocking(pos);
    const char* const chunk = reinterpret_cast<const char*>(chunk_.get());
    std::size_t w = pos / 64;
    std::uint64_t feeds = marks_[2 * w] & (~std::uint64_t{0} << (pos % 64));
    for (;;) {
      while (feeds == 0) {
        if (64 * ++w >= view_end_) {
          pos_ = pos;
          return true;
        }
        feeds = marks_[2 * w];
      }
      const std::size_t line_feed = 64 * w + static_cast<std::size_t>(std::countr_zero(feeds));
      feeds &= feeds - 1;
      // A line feed is never a blocking byte: reaching blocking_at_ means a
      // blocking byte inside the line, or the end of what views may take.
      const std::size_t length = line_feed - pos;
      if (line_feed >= blocking_at_ || length >= limit - 1) {
        pos_ = pos;
        return true;
      }
      const char* const from = chunk + pos;
      pos = line_feed + 1;
      if (!take(std::string_view(from, length > 0 && from[length - 1] == '\r' ? length - 1 : length))) {
        pos_ = pos;
        return false;
      }
    }
  }
  // How often the chunk has been filled; a view is valid while this stays.
  std::uint64_t fills() const { return fills_; }
  // Bytes taken from the file and not yet given out in a line.
  std::size_t buffered() const { return fill_ - pos_; }

  // True once a read has met the end of the file or a read error (feof).
  bool at_end() const { return end_; }

  // Bytes taken from the file per read; the chunk is on the heap, so that a
  // reader costs little stack.
  static constexpr std::size_t kChunkSize = 65536;
  static constexpr std::size_t kViewSlack = 16;

 private:
  bool refill();
  // The offset of the first `byte` in the chunk from `from` on; fill_ if none.
  std::size_t find(unsigned char byte, std::size_t from) const;
  // Where the line at pos_ ends with a line feed that read_line(limit) would
  // reach, when it can be a view: no Ctrl-Z, zero byte or carriage return but
  // one just before the line feed comes first. fill_ otherwise.
  std::size_t plain_line_feed(std::size_t limit) const;
  bool read_copy(char* buffer, std::size_t limit, std::string_view& line);
  // The first blocking byte from `from` on, or view_end_ if none comes before.
  std::size_t next_blocking(std::size_t from) const;
  // Marks the chunk's line feeds, and the bytes that keep a line from being a
  // view, one bit per byte, once per fill: a line then costs a few word
  // operations instead of a scan of its bytes.
  void mark_chunk();
  static constexpr std::size_t kScanSlack = 64;
  static constexpr std::size_t kMarkWords = kChunkSize / 64;

  std::unique_ptr<std::uint64_t[]> marks_;  // per 64 bytes: the line feeds, then the blocking bytes
  std::size_t view_end_ = 0;                // where views end: the fill or the first Ctrl-Z
  std::size_t blocking_at_ = 0;             // a blocking byte or view_end_, none between the read position and it
                                            // while the position has not passed it (kept once runs_ is set)
  bool runs_ = false;                       // read_views has been called: fills find their first blocking byte

  int fd_ = -1;
  std::unique_ptr<unsigned char[]> chunk_;
  std::size_t pos_ = 0;
  std::size_t fill_ = 0;
  std::size_t ctrl_z_ = 0;  // where the chunk's first Ctrl-Z is; fill_ when it has none
  std::uint64_t fills_ = 0;
  bool end_ = false;
  bool at_start_ = false;  // a plain file not read since it was opened: its offset is 0
};

// A text file open for writing. Once a write fails, every later write of the
// same stream has no effect; nothing is reported.
class DosTextWriter {
 public:
  // Append writes at the end; Truncate empties the file first; Overwrite
  // writes from the start over the old bytes and cuts the file at the end of
  // the new ones when it closes after no failed write, so that a write that
  // fails leaves the old contents instead of an empty file. Replace writes a
  // sibling that takes the file's place when it closes after no failed write
  // (DosReplacement): a process stopped at any moment leaves the old
  // contents or the new ones, where Overwrite could leave the new bytes over
  // the end of the old.
  enum class Mode { Append, Truncate, Overwrite, Replace };

  DosTextWriter() = default;
  ~DosTextWriter() { close(); }
  DosTextWriter(const DosTextWriter&) = delete;
  DosTextWriter& operator=(const DosTextWriter&) = delete;

  // Opens or creates the file; false when it cannot be opened.
  bool open(const char* dos_name, Mode mode);
  bool is_open() const { return fd_ >= 0; }
  // Flushes and closes; false if any write of the stream failed.
  bool close();

  // Writes text in text mode: a line feed becomes CR LF, and a carriage return
  // already followed by its line feed stays one CR LF.
  void write(const char* text, std::size_t length);
  void write(const char* text);
  // Writes text that holds no line feed (a line's), as write would.
  void write_plain(const char* text, std::size_t length) {
    if (length == 0) return;
    if (!failed_ && fd_ >= 0 && length <= sizeof pending_ - used_) {
      std::memcpy(pending_ + used_, text, length);
      used_ += length;
      return;
    }
    raw(text, length);
  }
  void put(char c, std::size_t count = 1);
  void flush();
  bool failed() const { return failed_; }

 private:
  void raw(const char* bytes, std::size_t length);
  void push();
  std::size_t store(const char* bytes, std::size_t length);

  int fd_ = -1;
  char pending_[8192];
  std::size_t used_ = 0;
  bool failed_ = false;
  std::uint64_t written_ = 0;  // bytes handed to the system, for the watcher (dos_watch.h)
  std::uint32_t watch_ = 0;    // the watcher's token for this file, 0 when unwatched
  bool cut_at_close_ = false;
  bool replace_at_close_ = false;
  DosReplacement replacement_;
};
