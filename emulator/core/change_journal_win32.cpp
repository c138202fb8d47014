// The change journal's file operations on Windows, where the system reads DOS
// names itself: a drive's root is "X:\", the path below it the rest of the
// name, and files are synced with _commit (FlushFileBuffers). Windows keeps
// a folder's entries itself: there is no folder to sync.
#include "emulator/core/change_journal_files.h"

#include "platform/dos_path.h"
#include "platform/winapi.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace ventarw::journal_files {

namespace {

// Each operation takes a file as a root and a path below it: locate splits a DOS name into that
// pair, and path_of joins the two again with backslashes just before a call to the system.
// Operations that can fail return false and leave the path and the errno text in `error`. A
// missing file counts as success when reading, cutting, removing or syncing, while append_synced
// and rewrite create it. Only append_synced and sync_file commit to disk, so a cut or a rewrite
// lasts for certain only after a sync_file on the same path.
std::string path_of(const std::string& root, const std::string& below) {
  std::string path = root;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  for (const char c : below) path += c == '/' ? '\\' : c;
  return path;
}

// Reads errno as it stands, so it belongs right after the failing call; the constant false lets
// callers return it directly.
bool failed(std::string& error, const std::string& what) {
  error = what + ": " + std::strerror(errno);
  return false;
}

// _write may take fewer bytes than asked, so the loop goes on from `done`. A return of 0 sets no
// errno, hence ENOSPC is filled in for the message.
bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const int n = _write(fd, bytes.data() + done, static_cast<unsigned>(bytes.size() - done));
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool locate(const char* dos_name, std::string& root, std::string& below) {
  if (dos_name == nullptr || dos_device(dos_name) != DosDevice::None) return false;
  const std::string path = dos_native_path(dos_name);
  // At least one character must follow the root: "C:\" alone is refused, while "C:\DIR\A.TXT"
  // gives root "C:\" and below "DIR/A.TXT".
  if (path.size() < 4 || path[1] != ':' || (path[2] != '\\' && path[2] != '/')) return false;
  root = path.substr(0, 3);
  below.clear();
  for (const char c : path.substr(3)) below += c == '\\' ? '/' : c;
  return true;
}

bool read_before(const std::string& root, const std::string& below, bool with_contents, Before& out,
                 std::string& error) {
  out = Before{};
  const std::string path = path_of(root, below);
  struct _stat64 info {};
  // A missing file is an answer, not an error: `out` keeps its defaults and the result is true.
  if (_stat64(path.c_str(), &info) != 0) return errno == ENOENT ? true : failed(error, path);
  out.exists = true;
  out.plain = (info.st_mode & _S_IFREG) != 0;
  out.length = static_cast<std::uint64_t>(info.st_size);
  if (!out.plain || !with_contents) return true;
  const int fd = _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return failed(error, path);
  out.contents.resize(static_cast<std::size_t>(out.length));
  std::size_t got = 0;
  while (got < out.contents.size()) {
    const int n = _read(fd, out.contents.data() + got, static_cast<unsigned>(out.contents.size() - got));
    if (n < 0) {
      _close(fd);
      return failed(error, path);
    }
    // The file may have shrunk since _stat64; contents and length are then both set to what was
    // really read.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  _close(fd);
  out.contents.resize(got);
  out.length = got;
  return true;
}

bool append_synced(const std::string& root, const std::string& name, const std::string& bytes, std::string& error) {
  const std::string path = path_of(root, name);
  const int fd = _open(path.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0) return failed(error, path);
  // The commit runs only once every byte is written; the close below happens either way, so the
  // descriptor is never left open.
  const bool written = write_all(fd, bytes) && _commit(fd) == 0;
  const bool closed = _close(fd) == 0;
  if (!written || !closed) return failed(error, path);
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
  return true;
}

// A missing file gives true and an empty `out`, the same as an empty file; on failure `out` is
// untouched.
bool read_whole(const std::string& root, const std::string& name, std::string& out, std::string& error) {
  Before before;
  if (!read_before(root, name, true, before, error)) return false;
  out = std::move(before.contents);
  return true;
}

std::vector<std::string> names_starting(const std::string& root, const std::string& prefix) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(path_of(root, prefix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    // The system's search ignores case and also matches short 8.3 names, so the prefix is compared
    // again exactly.
    if (std::strncmp(found.cFileName, prefix.c_str(), prefix.size()) == 0) names.emplace_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

// Only ever shortens: a file of 100 bytes with length 60 is cut to 60, but with length 200 it
// stays as it is, since _chsize_s would pad it with zeros.
bool cut_to(const std::string& root, const std::string& below, std::uint64_t length, std::string& error) {
  const std::string path = path_of(root, below);
  const int fd = _open(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return errno == ENOENT ? true : failed(error, path);
  const long long size = _lseeki64(fd, 0, SEEK_END);
  const bool cut =
      size < 0 || static_cast<std::uint64_t>(size) <= length || _chsize_s(fd, static_cast<long long>(length)) == 0;
  _close(fd);
  return cut ? true : failed(error, path);
}

// The old contents are gone as soon as the open succeeds.
bool rewrite(const std::string& root, const std::string& below, const std::string& contents, std::string& error) {
  const std::string path = path_of(root, below);
  const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0) return failed(error, path);
  const bool written = write_all(fd, contents);
  const bool closed = _close(fd) == 0;
  return written && closed ? true : failed(error, path);
}

bool remove(const std::string& root, const std::string& below, std::string& error) {
  const std::string path = path_of(root, below);
  if (_unlink(path.c_str()) != 0 && errno != ENOENT) return failed(error, path);
  return true;
}

void remove_siblings(const std::string& root, const std::string& below) {
  const std::size_t slash = below.rfind('/');
  const std::string parent = slash == std::string::npos ? std::string() : below.substr(0, slash + 1);
  const std::string name = below.substr(parent.size());
  for (const std::string& stray : names_starting(path_of(root, parent), "~" + name.substr(0, 64) + ".")) {
    // For "DIR/A.TXT" the prefix is "~A.TXT." and the check starts at index 7, just past it:
    // "~A.TXT.12.3" is deleted, "~A.TXT.BAK" is kept.
    if (stray.find_first_not_of("0123456789.", name.substr(0, 64).size() + 2) != std::string::npos) continue;
    _unlink(path_of(root, parent + stray).c_str());
  }
}

bool sync_file(const std::string& root, const std::string& below, std::string& error) {
  const std::string path = path_of(root, below);
  // Opened for writing though nothing is written: FlushFileBuffers, behind _commit, needs a handle
  // with write access.
  const int fd = _open(path.c_str(), _O_RDWR | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return errno == ENOENT ? true : failed(error, path);
  const bool synced = _commit(fd) == 0;
  _close(fd);
  return synced ? true : failed(error, path);
}

bool sync_folder(const std::string& /*root*/, const std::string& /*folder_below*/, std::string& /*error*/) {
  return true;
}

}  // namespace ventarw::journal_files
