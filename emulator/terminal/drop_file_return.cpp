// The DOOR.SYS write-back and the MODUSER.DAT writer, each a whole new file
// renamed over the old one in its folder.
#include "emulator/terminal/drop_file_return.h"

#include "emulator/core/shown_text.h"
#include "emulator/terminal/drop_file.h"
#include "emulator/terminal/drop_file_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace ventarw::terminal {

namespace {

constexpr std::size_t kSecondsLine = 18, kMinutesLine = 19;

[[noreturn]] void fail(const std::string& path, const std::string& what) {
  throw DropFileError(std::string(path) + ": " + what);
}

[[noreturn]] void fail_errno(const std::string& path, const char* doing) {
  fail(path, std::string(doing) + ": " + std::strerror(errno));
}

// The whole file; `path` must exist.
std::string read_whole(const std::string& path, mode_t& mode) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail_errno(path, "cannot be opened");
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    fail_errno(path, "cannot be read");
  }
  mode = info.st_mode & 07777;
  std::string bytes(kDropFileLimit + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      wipe(bytes);
      errno = error;
      fail_errno(path, "cannot be read");
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  if (got > kDropFileLimit) {
    wipe(bytes);
    fail(path, "more than " + std::to_string(kDropFileLimit / 1024) + " KiB, too large for a drop file");
  }
  return bytes;
}

// Writes `bytes` to a new file beside `path` and renames it over `path`:
// the host finds the old file or the new one, never a part.
void replace_whole(const std::string& path, std::string_view bytes, mode_t mode) {
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temporary = folder + "." + name + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) fail_errno(path, "cannot be written: no new file can be made beside it");
  const auto give_up = [&](const char* doing) {
    const int error = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    errno = error;
    fail_errno(path, doing);
  };
  if (::fchmod(fd, mode) != 0) give_up("cannot be written");
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) give_up("cannot be written");
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) give_up("cannot be written");
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    errno = error;
    fail_errno(path, "cannot be written");
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    errno = error;
    fail_errno(path, "cannot be replaced");
  }
}

std::optional<std::uint64_t> number(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

// The new file: the old one's bytes with the two lines' texts replaced.
std::string door_sys_shrunk(const std::string& path, std::string_view bytes, std::chrono::seconds used) {
  const std::vector<DropFileLine> lines = split_drop_file_lines(bytes);
  if (lines.size() < kMinutesLine)
    fail(path,
         "line 19: the file ends before the time left in minutes (it has " + std::to_string(lines.size()) + " lines)");
  const DropFileLine& seconds_line = lines[kSecondsLine - 1];
  const DropFileLine& minutes_line = lines[kMinutesLine - 1];
  const auto minutes = number(minutes_line.text);
  if (!minutes) fail(path, "line 19: the time left in minutes is " + excerpt(minutes_line.text) + ", not a number");
  // As the reader takes them: the seconds where they agree with the minutes.
  const auto seconds = number(seconds_line.text);
  const std::uint64_t left = seconds && *seconds / 60 == *minutes ? *seconds : *minutes * 60;
  const std::uint64_t taken = used.count() < 0 ? 0 : static_cast<std::uint64_t>(used.count());
  const std::uint64_t now_left = left > taken ? left - taken : 0;

  const auto offset = [&](std::string_view part) { return static_cast<std::size_t>(part.data() - bytes.data()); };
  std::string out;
  out.reserve(bytes.size() + 8);
  out.append(bytes.substr(0, offset(seconds_line.text)));
  out += std::to_string(now_left);
  const std::size_t after_seconds = offset(seconds_line.text) + seconds_line.text.size();
  out.append(bytes.substr(after_seconds, offset(minutes_line.text) - after_seconds));
  out += std::to_string(now_left / 60);
  out.append(bytes.substr(offset(minutes_line.text) + minutes_line.text.size()));
  return out;
}

}  // namespace

void write_back_door_sys(const std::string& path, std::chrono::seconds used) {
  mode_t mode = 0644;
  std::string bytes = read_whole(path, mode);
  std::string out;
  try {
    out = door_sys_shrunk(path, bytes, used);
    wipe(bytes);
    replace_whole(path, out, mode);
  } catch (...) {
    wipe(bytes);
    wipe(out);
    throw;
  }
  wipe(out);
}

std::int64_t credit_adjustment(const UserRecord& before, const UserRecord& after) {
  return static_cast<std::int64_t>(after.BALANCE) - static_cast<std::int64_t>(before.BALANCE);
}

bool write_moduser(const std::string& path, std::int64_t credits) {
  if (credits == 0) {
    // The host reads whatever MODUSER.DAT it finds after the door: one left
    // from before must not pass for this call's adjustment.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) fail_errno(path, "cannot be removed");
    return false;
  }
  replace_whole(path, std::to_string(credits) + "\r\n", 0644);
  return true;
}

}  // namespace ventarw::terminal
