// The lookup of the program's file watcher, made once per copy of the layer:
// by the dynamic loader's global scope elsewhere, by the program's own export
// table on Windows (the module must not import it: a host that lacks it would
// then refuse to load the module).
#include "platform/dos_watch.h"

#include <cerrno>

#if defined(_WIN32)
#include "platform/winapi.h"
#else
#include <dlfcn.h>
#endif

namespace {

DosWatcher look_up() {
#if defined(_WIN32)
  HMODULE program = GetModuleHandleA(nullptr);
  return program ? reinterpret_cast<DosWatcher>(reinterpret_cast<void*>(GetProcAddress(program, kDosWatcherName)))
                 : nullptr;
#else
  return reinterpret_cast<DosWatcher>(dlsym(RTLD_DEFAULT, kDosWatcherName));
#endif
}

std::uint32_t tell(DosWatcher watcher, DosWatchEvent& event) {
  event.size = sizeof event;
  const int saved = errno;
  const std::uint32_t answer = watcher(&event);
  errno = saved;
  return answer;
}

}  // namespace

DosWatcher dos_watcher() {
  static const DosWatcher watcher = look_up();
  return watcher;
}

std::uint32_t dos_watch_open(const char* dos_name, bool writing, bool opened, int error) {
  const DosWatcher watcher = dos_watcher();
  if (watcher == nullptr) return 0;
  DosWatchEvent event{};
  event.kind = opened ? (writing ? kDosOpenedForWriting : kDosOpenedForReading)
                      : (writing ? kDosWritingFailed : kDosReadingFailed);
  event.dos_name = dos_name;
  event.error = opened ? 0 : error;
  const std::uint32_t token = tell(watcher, event);
  return opened && writing ? token : 0;
}

bool dos_watch_change(const char* dos_name, DosChangeWay way) {
  const DosWatcher watcher = dos_watcher();
  if (watcher == nullptr) return true;
  DosWatchEvent event{};
  event.kind = kDosWillChange;
  event.dos_name = dos_name;
  event.change = way;
  if (tell(watcher, event) == 0) return true;
  errno = EIO;
  return false;
}

void dos_watch_close(std::uint32_t token, std::uint64_t bytes, bool failed) {
  const DosWatcher watcher = dos_watcher();
  if (watcher == nullptr || token == 0) return;
  DosWatchEvent event{};
  event.kind = kDosClosedWriting;
  event.token = token;
  event.failed = failed ? 1 : 0;
  event.bytes = bytes;
  tell(watcher, event);
}
