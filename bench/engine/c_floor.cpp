// Each file is read into a static block, behind the start of a line that the
// block before did not finish. A line is split where it lies, with its line
// feed (or the carriage return before it) as the stop byte of the scan; only
// a line that holds another carriage return, or more than a line's
// characters, is first packed in place, and only a piece of an over-long line
// is copied. The answers go out through a buffer of the engine writer's size
// (8 KiB), written when it is full and more comes, and with EL's flushes once
// per line end: so the floor hands the system as many write() calls as the
// engine does (`strace -c -e trace=write` of both agrees, and the benchmark's
// set-up compares the two counts through /proc/self/io before it measures).
#include "bench/engine/c_floor.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t kBlock = 65536;
constexpr std::size_t kLineChars = 499;  // a line's characters at most; the rest is the next line
constexpr std::size_t kMostFields = 40;
constexpr std::size_t kFileName = 80;
constexpr std::size_t kPathBytes = 4096;
constexpr std::size_t kOutBuffer = 8192;
constexpr char kCtrlZ = 26;

// A started line carried over (fewer than kLineChars characters) and a block.
struct Block {
  char bytes[kLineChars + kBlock];
};
Block g_script_block;
Block g_list_block;
char g_piece[kLineChars + 1];  // a piece of an over-long script line, with its stop byte
char g_out[kOutBuffer];

struct Field {
  const char* text;
  std::size_t length;
};

// The bytes a field's scan stops at: its own end, and whatever may end the
// line (carriage return, line feed, the zero that ends a C string).
struct StopSet {
  bool stop[256];
};
constexpr StopSet stops_at(char end) {
  StopSet s{};
  s.stop[static_cast<unsigned char>(end)] = true;
  s.stop[static_cast<unsigned char>('\r')] = s.stop[static_cast<unsigned char>('\n')] = s.stop[0] = true;
  return s;
}
constexpr StopSet kPlainStops = stops_at(',');
constexpr StopSet kQuotedStops = stops_at('"');

constexpr std::size_t kReturnInside = SIZE_MAX;

// The fields of the line [b, t), where *t is a carriage return or a line
// feed: a quoted field runs to the next quote and what follows up to the next
// comma belongs to no field; a plain field runs to the next comma. A zero
// ends the line's text. kReturnInside when a carriage return lies before t.
std::size_t split(const char* b, const char* t, Field* fields, std::size_t& chars) {
  const auto* p = reinterpret_cast<const unsigned char*>(b);
  const auto* const end = reinterpret_cast<const unsigned char*>(t);
  std::size_t n = 0;
  while (p != end && *p != 0) {
    const unsigned char* begin = p;
    const unsigned char* stop;
    if (*p == '"') {
      begin = ++p;
      while (!kQuotedStops.stop[*p]) ++p;
      stop = p;
      if (*p == '"')
        while (!kPlainStops.stop[*++p]) {
        }
    } else {
      while (!kPlainStops.stop[*p]) ++p;
      stop = p;
    }
    if (*p == '\r' && p != end) return kReturnInside;
    if (n < kMostFields)
      fields[n] = Field{reinterpret_cast<const char*>(begin), static_cast<std::size_t>(stop - begin)};
    ++n;
    if (*p == ',') ++p;
  }
  chars = static_cast<std::size_t>(reinterpret_cast<const char*>(p) - b);
  return n;
}

// The line without the carriage return of its CR LF.
char* before_return(char* b, char* e) { return e != b && e[-1] == '\r' ? e - 1 : e; }

// Packs [b, e) in place without its carriage returns; gives the new end.
char* drop_returns(char* b, char* e) {
  char* out = static_cast<char*>(std::memchr(b, '\r', static_cast<std::size_t>(e - b)));
  if (out == nullptr) return e;
  for (const char* in = out; in < e; ++in)
    if (*in != '\r') *out++ = *in;
  return out;
}

// A line that is over-long or holds a carriage return inside: packed, then
// handed on in pieces of a line's characters. A line feed after a full piece
// still ends a line, an empty one; at the end of the file only text does.
template <class Sink>
void packed_line(Sink& sink, char* b, char* e, bool line_feed) {
  std::size_t length = static_cast<std::size_t>(drop_returns(b, e) - b);
  for (; length >= kLineChars && !sink.done; b += kLineChars, length -= kLineChars) sink.piece(b, kLineChars);
  if (!sink.done && (line_feed || length > 0)) sink.piece(b, length);
}

// Every line of the file, in order, to the sink: line(b, e) for a line
// [b, e) of fewer than kLineChars bytes before its line feed at e (false:
// it holds a carriage return inside, pack it), piece(b, n) for packed text.
template <class Sink>
void read_lines(int fd, Block& block, Sink& sink) {
  char* const buffer = block.bytes;
  std::size_t carried = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer + carried, kBlock);
    std::size_t fill = carried;
    bool end = got <= 0;
    if (!end) {
      fill += static_cast<std::size_t>(got);
      if (const void* z = std::memchr(buffer + carried, kCtrlZ, static_cast<std::size_t>(got))) {
        fill = static_cast<std::size_t>(static_cast<const char*>(z) - buffer);
        end = true;
      }
    }
    char* p = buffer;
    char* const stop = buffer + fill;
    while (char* lf = static_cast<char*>(std::memchr(p, '\n', static_cast<std::size_t>(stop - p)))) {
      if (static_cast<std::size_t>(lf - p) >= kLineChars || !sink.line(p, lf)) packed_line(sink, p, lf, true);
      if (sink.done) return;
      p = lf + 1;
    }
    if (end) {
      if (p < stop) packed_line(sink, p, stop, false);
      return;
    }
    // The started line moves to the front, packed; full pieces of it are lines already.
    std::size_t length = static_cast<std::size_t>(drop_returns(p, stop) - p);
    for (; length >= kLineChars; p += kLineChars, length -= kLineChars) {
      sink.piece(p, kLineChars);
      if (sink.done) return;
    }
    std::memmove(buffer, p, length);
    carried = length;
  }
}

// A DOS name of a field as a path below drive C:'s folder; false for another drive.
bool native_path(const std::string& drive_c, const Field& field, char (&path)[kPathBytes]) {
  std::size_t n = std::min(field.length, kFileName);
  const char* name = field.text;
  if (n >= 2 && name[1] == ':') {
    if (name[0] != 'C' && name[0] != 'c') return false;
    name += 2;
    n -= 2;
  }
  if (drive_c.size() + 1 + n >= kPathBytes) return false;
  std::memcpy(path, drive_c.data(), drive_c.size());
  char* out = path + drive_c.size();
  *out++ = '/';
  for (std::size_t i = 0; i < n && name[i] != '\0'; ++i) *out++ = name[i] == '\\' ? '/' : name[i];
  *out = '\0';
  return true;
}

// A list file's lines, counted.
struct ListLines {
  FloorCount* count;
  std::uint64_t items = 0;
  bool done = false;

  bool line(char* b, char* e) {
    char* const t = before_return(b, e);
    if (std::memchr(b, '\r', static_cast<std::size_t>(t - b)) != nullptr) return false;
    piece(b, static_cast<std::size_t>(t - b));
    return true;
  }
  void piece(const char* b, std::size_t n) {
    ++items;
    if (count) count->bytes_read += strnlen(b, n) + 1;
  }
};

std::uint64_t read_list(const std::string& drive_c, const Field& name, FloorCount* count) {
  char path[kPathBytes];
  if (!native_path(drive_c, name, path)) return 0;
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) return 0;
  ListLines lines{count};
  read_lines(fd, g_list_block, lines);
  ::close(fd);
  if (count) ++count->list_reads;
  return lines.items;
}

// Columns: command code, field (from 1) naming the list file.
struct ListRow {
  const char* code;
  std::size_t file_field;
};
constexpr ListRow kDialogLists[] = {{"LB", 7}, {"LM", 7}, {"CL", 7}};
constexpr ListRow kResultLists[] = {{"LB", 3}, {"LM", 3}};

template <std::size_t N>
const Field* list_field(const ListRow (&rows)[N], const Field* fields, std::size_t n) {
  if (n == 0 || fields[0].length != 2) return nullptr;
  for (const ListRow& row : rows)
    if (fields[0].text[0] == row.code[0] && fields[0].text[1] == row.code[1])
      return std::min(n, kMostFields) >= row.file_field ? &fields[row.file_field - 1] : nullptr;
  return nullptr;
}

// A script's lines split into fields, each handed to take(fields, n).
template <class Take>
struct ScriptLines {
  Take& take;
  FloorCount* count;
  bool done = false;

  bool line(char* b, char* e) {
    Field fields[kMostFields];
    std::size_t chars = 0;
    const std::size_t n = split(b, before_return(b, e), fields, chars);
    if (n == kReturnInside) return false;
    taken(fields, n, chars);
    return true;
  }
  void piece(const char* b, std::size_t length) {
    std::memcpy(g_piece, b, length);
    g_piece[length] = '\n';
    Field fields[kMostFields];
    std::size_t chars = 0;
    const std::size_t n = split(g_piece, g_piece + length, fields, chars);
    taken(fields, n, chars);
  }
  void taken(const Field* fields, std::size_t n, std::size_t chars) {
    if (count) {
      ++count->lines;
      count->bytes_read += chars + 1;
    }
    done = !take(fields, n);
  }
};

template <class Take>
void read_script(int fd, Take& take, FloorCount* count) {
  ScriptLines<Take> lines{take, count};
  read_lines(fd, g_script_block, lines);
}

// The answers file, written through a buffer of its own.
class Answers {
 public:
  bool open(const char* path) {
    fd_ = ::open(path, O_WRONLY | O_CREAT | O_APPEND, 0666);
    return fd_ >= 0;
  }
  bool is_open() const { return fd_ >= 0; }
  void put(const char* bytes, std::size_t n) {
    while (n > 0) {
      if (used_ == kOutBuffer) push();
      const std::size_t k = std::min(n, kOutBuffer - used_);
      std::memcpy(g_out + used_, bytes, k);
      used_ += k;
      bytes += k;
      n -= k;
    }
  }
  void push() {
    for (std::size_t at = 0; at < used_;) {
      const ssize_t w = ::write(fd_, g_out + at, used_ - at);
      ++writes_;
      if (w <= 0) break;
      at += static_cast<std::size_t>(w);
    }
    used_ = 0;
  }
  std::uint64_t close() {
    push();
    ::close(fd_);
    return writes_;
  }

 private:
  int fd_ = -1;
  std::size_t used_ = 0;
  std::uint64_t writes_ = 0;
};

// EL's count: the first digits of its field's four characters.
long el_count(const Field& field) {
  const char* p = field.text;
  const char* const end = p + std::min<std::size_t>(field.length, 4);
  while (p < end && *p == ' ') ++p;
  long n = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) n = n * 10 + (*p - '0');
  return n;
}

}  // namespace

std::uint64_t c_process_floor(const std::string& drive_c, const char* dialog_script, FloorCount* count) {
  char path[kPathBytes];
  if (!native_path(drive_c, Field{dialog_script, std::strlen(dialog_script)}, path)) return 0;
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) return 0;
  std::uint64_t sum = 0;
  auto take = [&](const Field* fields, std::size_t n) {
    sum += n;
    if (const Field* file = list_field(kDialogLists, fields, n)) sum += read_list(drive_c, *file, count);
    return true;
  };
  read_script(fd, take, count);
  ::close(fd);
  return sum;
}

std::uint64_t c_dialog_floor(const std::string& drive_c, const char* result_script, const AnswerPlan& answers,
                             bool el_flushes, FloorCount* count) {
  char path[kPathBytes];
  if (!native_path(drive_c, Field{result_script, std::strlen(result_script)}, path)) return 0;
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) return 0;
  Answers out;
  bool header = true;
  std::size_t at = 0, next = 0;  // the plan's bytes written, its line ends met
  std::uint64_t sum = 0;
  auto take = [&](const Field* fields, std::size_t n) {
    if (header) {  // its third field names the answers file
      header = false;
      return n >= 3 && native_path(drive_c, fields[2], path) && out.open(path);
    }
    sum += n;
    if (const Field* file = list_field(kResultLists, fields, n)) sum += read_list(drive_c, *file, count);
    if (n >= 2 && fields[0].length == 2 && fields[0].text[0] == 'E' && fields[0].text[1] == 'L') {
      for (long i = el_count(fields[1]); i > 0 && next < answers.line_ends.size(); --i) {
        const std::size_t end = answers.line_ends[next++];
        out.put(answers.bytes.data() + at, end - at);
        at = end;
        if (el_flushes) out.push();
      }
    }
    return true;
  };
  read_script(fd, take, count);
  ::close(fd);
  if (!out.is_open()) return 0;
  out.put(answers.bytes.data() + at, answers.bytes.size() - at);
  const std::uint64_t writes = out.close();
  if (count) {
    count->bytes_written += answers.bytes.size();
    count->line_ends += next;
    count->writes += writes;
  }
  return sum;
}
