// The one reader of every drop-file kind: finds the kind from the file's
// name, splits the lines as hosts write them (CR LF or LF, a last line with
// or without its end, a DOS end-of-file mark) and walks the kind's form.
#include "emulator/terminal/drop_file.h"

#include "emulator/core/shown_text.h"
#include "emulator/terminal/drop_file_form.h"
#include "emulator/terminal/drop_file_lines.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <vector>

namespace ventarw::terminal {

namespace {

// Changes only the ASCII letters and, unlike toupper, does not depend on the locale; bytes of 0x80
// and up pass unchanged, also where char is signed.
char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Names and tags in drop files are compared through this one, so "door.sys" and "DOOR.SYS" are the
// same. The length check comes first, since the loop indexes `b` by the length of `a`.
bool same_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper_ascii(a[i]) != upper_ascii(b[i])) return false;
  return true;
}

std::string_view base_name(std::string_view path) {
  // Both kinds of slash end a directory, since hosts may pass DOS paths: "C:\BBS\NODE1\DOOR.SYS"
  // gives "DOOR.SYS". A path without a slash is the name itself.
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Columns: the name (matched in any case), its kind, how messages name the
// kind. DORINFO#.DEF, whose name holds a node, is matched apart.
struct KindName {
  const char* name;
  DropFileKind kind;
  const char* title;
};
// The row with a null name is there for kind_title alone; drop_file_kind_of must skip it before it
// compares names.
constexpr KindName kKindNames[] = {
    {"DOOR32.SYS", DropFileKind::Door32Sys, "DOOR32.SYS"},
    {"DOOR.SYS", DropFileKind::DoorSys, "DOOR.SYS"},
    {"CHAIN.TXT", DropFileKind::ChainTxt, "CHAIN.TXT"},
    {nullptr, DropFileKind::DorInfo, "DORINFO#.DEF"},
};

// The node of DORINFO#.DEF's #: 1-9, A-Z for 10-35; 0 for none.
unsigned dorinfo_node(char c) {
  c = upper_ascii(c);
  if (c >= '1' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A') + 10;
  return 0;
}

std::optional<unsigned> dorinfo_name_node(std::string_view name) {
  // Twelve characters are the 7 of DORINFO, the node and the 4 of .DEF. The length has to be
  // tested first: substr(8) throws on a name shorter than that.
  if (name.size() != 12 || !same_ascii(name.substr(0, 7), "DORINFO") || !same_ascii(name.substr(8), ".DEF"))
    return std::nullopt;
  const unsigned node = dorinfo_node(name[7]);
  // 0 marks a character that names no node, so DORINFO0.DEF is not a drop file's name here.
  if (node == 0) return std::nullopt;
  return node;
}

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<std::uint64_t> digits(std::string_view text) {
  // Empty text is no number. Ten digits hold every 32-bit value and cannot overflow the 64-bit
  // sum, but they can reach 9999999999, so a caller must check the range before it narrows the
  // result.
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

// What one line gave: a number, a flag, a date, or nothing (a date of
// zeros); `ok` is false for text that is not of the line's reading.
struct Value {
  // Starts false, so a reading that matches nothing is refused without more code; each reading
  // must set it when it succeeds.
  bool ok = false;
  std::uint32_t number = 0;
  long signed_number = 0;
  bool flag = false;
  // Empty while `ok` is true means the line gave "no date", which is not an error.
  std::optional<DateTime> date;
  // A view into the line that was read, not a copy: the value must be stored while that line is
  // still held. read_date leaves it empty.
  std::string_view text;
};

// Two digits first get the century of `this_year`. A past date then may not lie after this year:
// in 2024, 85 becomes 2085 and then 1985. Another date goes to the year from 50 before to 49
// after: in 2024, 80 becomes 1980 and 73 stays 2073; in 1999, 30 becomes 2030.
unsigned full_year(unsigned year, std::size_t width, Reading reading, unsigned this_year) {
  if (width == 4) return year;
  unsigned full = this_year / 100 * 100 + year;
  if (reading == Reading::PastDate) {
    if (full > this_year) full -= 100;
  } else if (full > this_year + 49) {
    full -= 100;
  } else if (full + 50 < this_year) {
    full += 100;
  }
  return full;
}

// mm/dd/yy, mm-dd-yy, with one or two digits for the month and day and two
// or four for the year; all zeros is "no date".
Value read_date(std::string_view text, Reading reading, unsigned this_year) {
  Value value;
  unsigned parts[3] = {};
  std::size_t widths[3] = {};
  std::size_t at = 0;
  for (int part = 0; part < 3; ++part) {
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    widths[part] = at - start;
    // Besides refusing an empty or overlong part, this makes sure that digits() on the next line
    // gets one to four digits, so its result may be dereferenced unchecked.
    if (widths[part] == 0 || widths[part] > (part == 2 ? 4u : 2u)) return value;
    parts[part] = static_cast<unsigned>(*digits(text.substr(start, widths[part])));
    if (part < 2) {
      if (at >= text.size() || (text[at] != '/' && text[at] != '-')) return value;
      ++at;
    }
  }
  // Text after the year refuses the whole date, and so does a year of one or three digits, which
  // the check in the loop lets through.
  if (at != text.size() || (widths[2] != 2 && widths[2] != 4)) return value;
  // Has to come before is_valid, so that 00/00/00 reads as "no date" and not as a wrong one; `ok`
  // is set and `date` stays empty.
  if (parts[0] == 0 && parts[1] == 0 && parts[2] == 0) {
    value.ok = true;
    return value;
  }
  DateTime date;
  date.month = static_cast<std::uint16_t>(parts[0]);
  date.day = static_cast<std::uint16_t>(parts[1]);
  date.year = static_cast<std::uint16_t>(full_year(parts[2], widths[2], reading, this_year));
  if (!is_valid(date)) return value;
  value.ok = true;
  value.date = date;
  return value;
}

// Columns: DOOR.SYS's graphics tag, whether it is ANSI.
struct GraphicsTag {
  const char* tag;
  bool ansi;
};
constexpr GraphicsTag kGraphicsTags[] = {{"GR", true}, {"NG", false}, {"7E", false}, {"RIP", true}};

// Turns one trimmed line into a Value by the row's reading. It does not throw: unfit text comes
// back with `ok` false, and parse_drop_file decides by the row's need whether that refuses the
// file.
Value read_value(const DropLine& row, std::string_view text, const DropFileOptions& options) {
  Value value;
  value.text = text;
  switch (row.reading) {
    case Reading::Number: {
      const auto number = digits(text);
      // The comparison is made on the 64-bit number, before the cast, so that a ten-digit text too
      // large for 32 bits is refused and not wrapped into the range.
      if (number && *number >= row.low && *number <= row.high) {
        value.ok = true;
        value.number = static_cast<std::uint32_t>(*number);
      }
      break;
    }
    case Reading::Signed: {
      // One leading minus is taken off and the rest must be digits: "-" alone and "+5" are
      // refused. The limit is on the digits without the sign, so -2147483647 is the lowest number
      // read.
      const bool minus = !text.empty() && text.front() == '-';
      const auto number = digits(minus ? text.substr(1) : text);
      if (number && *number <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        value.ok = true;
        value.signed_number = minus ? -static_cast<long>(*number) : static_cast<long>(*number);
      }
      break;
    }
    case Reading::Text:
      value.ok = true;
      break;
    case Reading::PastDate:
    case Reading::AnyDate:
      return read_date(text, row.reading, options.this_year);
    case Reading::YesNo:
      // A no leaves `flag` at its false and sets `ok` alone; whole words such as "Yes" match
      // neither line.
      if (text == "1" || same_ascii(text, "Y")) value.ok = value.flag = true;
      if (text == "0" || same_ascii(text, "N")) value.ok = true;
      break;
    case Reading::Port: {
      // The colon at the end may be missing: "COM2:" and "com2" both give 2. "COM" without a
      // number is refused by the length check below.
      const std::string_view port = !text.empty() && text.back() == ':' ? text.substr(0, text.size() - 1) : text;
      const auto number =
          port.size() > 3 && same_ascii(port.substr(0, 3), "COM") ? digits(port.substr(3)) : std::nullopt;
      if (number) {
        value.ok = true;
        value.flag = *number == 0;  // COM0: is local
      }
      break;
    }
    case Reading::Graphics:
      for (const GraphicsTag& tag : kGraphicsTags)
        if (same_ascii(text, tag.tag)) value.ok = true, value.flag = tag.ansi;
      break;
    case Reading::KbOrNumber:
      // KB, the keyboard, sets the flag that store() turns into a local caller. A baud rate only
      // has to be a number; its value is not kept, and the caller counts as serial.
      if (same_ascii(text, "KB")) value.ok = value.flag = true;
      if (digits(text)) value.ok = true;
      break;
  }
  return value;
}

// Completes the message nonsense() builds, so each text has to fit after "not". A row from 1 to
// 255 gives "a number from 1 to 255"; a top of the largest 32-bit number counts as no limit and is
// left out.
std::string expected(const DropLine& row) {
  switch (row.reading) {
    case Reading::Number:
      if (row.high == std::numeric_limits<std::uint32_t>::max())
        return row.low == 0 ? "a number" : "a number from " + std::to_string(row.low) + " up";
      return "a number from " + std::to_string(row.low) + " to " + std::to_string(row.high);
    case Reading::Signed:
      return "a number";
    case Reading::Text:
      return "a text";
    case Reading::PastDate:
    case Reading::AnyDate:
      return "a date mm/dd/yy";
    case Reading::YesNo:
      return "1 or 0";
    case Reading::Port:
      return "a port COMn: (COM0: when local)";
    case Reading::Graphics:
      return "GR, NG, 7E or RIP";
    case Reading::KbOrNumber:
      return "KB or a baud rate";
  }
  return "";
}

// `line` counts from 1, as the rows of a form do.
[[noreturn]] void refuse(std::string_view path, unsigned line, const std::string& what) {
  throw DropFileError(std::string(path) + " line " + std::to_string(line) + ": " + what);
}

// The text of a needed line that is not what it should be.
std::string nonsense(const DropLine& row, std::string_view text) {
  const std::string shown = text.empty() ? std::string("empty") : excerpt(text);
  return std::string(drop_field_title(row.field)) + " is " + shown + ", not " + expected(row);
}

// Expects a value whose `ok` is true, and takes the member the field needs without looking at the
// reading, so a row must pair its field with a reading that fills that member. Where two rows set
// the same thing, the later one wins. The time left goes to the three references, as it is settled
// only after the last row.
void store(DropFile& file, const DropLine& row, const Value& value, bool& seconds_given, std::uint32_t& seconds,
           std::optional<std::uint32_t>& minutes) {
  // No host writes a control character into a name or a phone; one that is
  // there (a NUL would end the text for the module) is left out.
  const auto text = [&] {
    // The cast matters: where char is signed, the letters from 0x80 up would be negative, compare
    // below 0x20 and be lost from names.
    std::string out;
    for (char c : value.text)
      if (static_cast<unsigned char>(c) >= 0x20 && c != '\x7F') out += c;
    return out;
  };
  switch (row.field) {
    case DropField::CommType:
      // Every number but 0 and 1 becomes telnet, so the row's range has to keep out others.
      file.comm = value.number == 0 ? CommType::Local : value.number == 1 ? CommType::Serial : CommType::Telnet;
      break;
    case DropField::Handle:
      file.handle = value.signed_number;
      break;
    case DropField::Port:
      file.comm = value.flag ? CommType::Local : CommType::Serial;
      break;
    case DropField::LocalOrBaud:
      file.comm = value.flag ? CommType::Local : CommType::Serial;
      break;
    case DropField::UserId:
      file.user_id = value.number;
      break;
    case DropField::RealName:
      file.real_name = text();
      break;
    case DropField::FirstName:
      file.first = text();
      break;
    case DropField::LastName:
      file.last = text();
      break;
    case DropField::HandleName:
      file.handle_name = text();
      break;
    case DropField::City:
      file.city = text();
      break;
    case DropField::PhoneHome:
      file.phone_home = text();
      break;
    case DropField::PhoneWork:
      file.phone_work = text();
      break;
    case DropField::SecurityLevel:
      file.security_level = value.number;
      break;
    case DropField::TimesOn:
      file.times_on = value.number;
      break;
    case DropField::LastCall:
      // A date of zeros arrives here as an empty one and is stored as such.
      file.last_call = value.date;
      break;
    case DropField::SecondsLeft:
      seconds_given = true;
      seconds = value.number;
      break;
    case DropField::MinutesLeft:
      minutes = value.number;
      break;
    case DropField::Emulation:
      // Numbers: 0 is ASCII, every other mode is drawn as ANSI.
      file.emulation =
          (row.reading == Reading::Number ? value.number != 0 : value.flag) ? Emulation::Ansi : Emulation::Ascii;
      break;
    case DropField::Rows:
      file.rows = value.number;
      break;
    case DropField::Columns:
      file.columns = value.number;
      break;
    case DropField::Expiration:
      file.expiration = value.date;
      break;
    case DropField::Birth:
      file.birth = value.date;
      break;
    case DropField::Node:
      file.node = value.number;
      break;
  }
}

// FIRST is all before the last blank, LAST the word after it; a name of
// one word is FIRST alone.
void split_name(DropFile& file) {
  const std::string_view name = file.real_name;
  // "Mary Ann Smith" gives FIRST "Mary Ann" and LAST "Smith". The trim below drops further blanks
  // before the last one, as in a name with two blanks between the words.
  const std::size_t blank = name.find_last_of(" \t");
  if (blank == std::string_view::npos) {
    file.first = std::string(name);
    return;
  }
  file.first = std::string(trimmed(name.substr(0, blank)));
  file.last = std::string(name.substr(blank + 1));
}

}  // namespace

const char* kind_title(DropFileKind kind) {
  for (const KindName& row : kKindNames)
    if (row.kind == kind) return row.title;
  return "";
}

// Goes by the name alone and opens nothing, so read_drop_file can ask it first.
std::optional<DropFileKind> drop_file_kind_of(std::string_view path) {
  const std::string_view name = base_name(path);
  for (const KindName& row : kKindNames)
    if (row.name != nullptr && same_ascii(name, row.name)) return row.kind;
  if (dorinfo_name_node(name)) return DropFileKind::DorInfo;
  return std::nullopt;
}

DropFile parse_drop_file(std::string_view path, std::string_view bytes, const DropFileOptions& options) {
  const auto kind = drop_file_kind_of(path);
  if (!kind)
    throw DropFileError(std::string(path) +
                        ": not a drop file: its name is none of DOOR32.SYS, DOOR.SYS, CHAIN.TXT, DORINFO1.DEF "
                        "(DORINFO#.DEF, # a node 1-9 or A-Z), in any case");
  if (bytes.size() > kDropFileLimit)
    throw DropFileError(std::string(path) + ": more than " + std::to_string(kDropFileLimit / 1024) +
                        " KiB, too large for a drop file");

  // A copy, so that the caller's options stay as they were. A year of 0 stands for the current
  // one, taken in UTC; a caller who sets it gets the same dates from the same file at any time.
  DropFileOptions read_as = options;
  if (read_as.this_year == 0) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    read_as.this_year = static_cast<unsigned>(utc.tm_year + 1900);
  }
  const std::vector<DropFileLine> lines = split_drop_file_lines(bytes);
  DropFile file;
  file.kind = *kind;
  file.line_count = static_cast<unsigned>(lines.size());
  bool seconds_given = false;
  std::uint32_t seconds = 0;
  // Stays empty when no minutes were read; the seconds then count as they are, 0 if none came.
  // With 59 minutes, 3599 seconds agree (3599 / 60 is 59) and are kept; with 60 minutes they do
  // not, and 3600 is taken.
  std::optional<std::uint32_t> minutes;
  for (const DropLine& row : drop_form(*kind).lines) {
    // Such a row is for the longer variant of a form: a file with fewer lines than `only_in` skips
    // it, even when the row is a needed one.
    if (row.only_in != 0 && lines.size() < row.only_in) continue;
    // Tested before the line is indexed below. Any need but Optional demands that the line exists,
    // though only Needed also demands that its text makes sense.
    if (row.line > lines.size()) {
      if (row.need == Need::Optional) continue;
      refuse(path, row.line,
             "the file ends before " + std::string(drop_field_title(row.field)) + " (it has " +
                 std::to_string(lines.size()) + (lines.size() == 1 ? " line)" : " lines)"));
    }
    const std::string_view text = trimmed(lines[row.line - 1].text);
    const Value value = read_value(row, text, read_as);
    // A row passed over here leaves its field at the default of DropFile. An empty line is a valid
    // text, so an empty name or phone is stored and not refused.
    if (!value.ok || (row.reading != Reading::Text && text.empty())) {
      if (row.need == Need::Needed) refuse(path, row.line, nonsense(row, text));
      continue;
    }
    store(file, row, value, seconds_given, seconds, minutes);
  }

  // DOOR.SYS gives both; its seconds count only where they agree with its
  // minutes, since hosts that have no seconds write anything there.
  if (minutes)
    file.seconds_left =
        seconds_given && seconds / 60 == *minutes
            ? seconds
            : static_cast<std::uint32_t>(std::min<std::uint64_t>(*minutes * std::uint64_t{60}, UINT32_MAX));
  else
    file.seconds_left = seconds;
  // Only when the form gave neither part, so that names the host split itself are not cut again.
  // The step after it does the reverse, for a form that gives the parts without the whole name.
  if (file.first.empty() && file.last.empty()) split_name(file);
  if (file.real_name.empty() && !(file.first.empty() && file.last.empty()))
    file.real_name = file.last.empty() ? file.first : file.first + " " + file.last;
  if (*kind == DropFileKind::DorInfo) {
    // Dereferenced unchecked, because this kind is found only through the same function on the
    // same name. DORINFO3.DEF sets node 3 and DORINFOB.DEF node 11, while DORINFO1.DEF leaves the
    // node as it was.
    const unsigned node = *dorinfo_name_node(base_name(path));
    if (node != 1) file.node = node;
  }
  return file;
}

DropFile read_drop_file(const std::string& path, const DropFileOptions& options) {
  // The name is judged before the file is opened: with a wrong one, parse_drop_file throws its
  // message at once and the empty bytes are not looked at.
  if (!drop_file_kind_of(path)) return parse_drop_file(path, "", options);
  // Read straight into one buffer, without a stream's own copy: DOOR.SYS
  // holds the caller's password on line 14, and nothing of the file's bytes
  // may outlive the read.
  std::string bytes;
  {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw DropFileError(std::string(path) + ": cannot be opened: " + std::strerror(errno));
    // One byte over the limit is enough for parse_drop_file to see that the file is too large,
    // without reading the rest of it. The buffer has its full size before the first read, so it
    // does not move while it fills.
    bytes.resize(kDropFileLimit + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      // A signal that interrupts the read is no failure; the read is tried again at the same
      // place.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        // Kept now, since close and what follows may change errno before the message is made.
        const int error = errno;
        ::close(fd);
        wipe(bytes);
        throw DropFileError(std::string(path) + ": cannot be read: " + std::strerror(error));
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Cuts off the part no read filled, which would otherwise be parsed as lines of NUL bytes.
    bytes.resize(got);
  }
  try {
    DropFile file = parse_drop_file(path, bytes, options);
    // Can come before the return because DropFile holds strings of its own, not views into these
    // bytes.
    wipe(bytes);
    return file;
  } catch (...) {
    // A refused file holds the same password, so it is wiped on this way out too; the bare throw
    // passes the error on with its type.
    wipe(bytes);
    throw;
  }
}

}  // namespace ventarw::terminal
