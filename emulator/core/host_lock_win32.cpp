// The host lock on Windows, which locks no folder: each folder's lock is a
// byte of the file VENTARW.LCK in it, taken with LockFileEx. Folders are
// locked in the order of their full names, compared without case, the same
// order in every process.
#include "emulator/core/host_lock.h"

#include <windows.h>

#include <algorithm>

namespace ventarw {

namespace {

struct Target {
  HANDLE file;
  std::string key;  // the full name in capitals
};

std::string full_name(const std::string& folder) {
  char buffer[MAX_PATH];
  const DWORD n = GetFullPathNameA(folder.c_str(), sizeof buffer, buffer, nullptr);
  std::string name = n > 0 && n < sizeof buffer ? std::string(buffer, n) : folder;
  while (name.size() > 3 && (name.back() == '\\' || name.back() == '/')) name.pop_back();
  return name;
}

std::string capitals(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

bool lock_byte(HANDLE file) {
  OVERLAPPED at{};
  return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at) != 0;
}

void unlock_byte(HANDLE file) {
  OVERLAPPED at{};
  UnlockFileEx(file, 0, 1, 0, &at);
}

}  // namespace

struct FolderLock::Targets {
  std::vector<Target> list;
  ~Targets() {
    for (const Target& target : list) CloseHandle(target.file);
  }
};

FolderLock::FolderLock(const std::vector<std::string>& folders) : targets_(std::make_unique<Targets>()) {
  for (const std::string& folder : folders) {
    const std::string name = full_name(folder);
    const std::string key = capitals(name);
    if (std::any_of(targets_->list.begin(), targets_->list.end(), [&](const Target& t) { return t.key == key; }))
      continue;
    const std::string path = name + (name.back() == '\\' ? "" : "\\") + "VENTARW.LCK";
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw HostLockError("host lock: cannot open " + path);
    targets_->list.push_back(Target{file, key});
  }
  std::sort(targets_->list.begin(), targets_->list.end(),
            [](const Target& a, const Target& b) { return a.key < b.key; });
}

FolderLock::~FolderLock() { give_back_if_held(); }

void FolderLock::take() {
  for (std::size_t i = 0; i < targets_->list.size(); ++i) {
    if (!lock_byte(targets_->list[i].file)) {
      while (i-- > 0) unlock_byte(targets_->list[i].file);
      throw HostLockError("host lock: cannot lock a folder");
    }
  }
}

void FolderLock::give_back() noexcept {
  for (auto it = targets_->list.rbegin(); it != targets_->list.rend(); ++it) unlock_byte(it->file);
}

}  // namespace ventarw
