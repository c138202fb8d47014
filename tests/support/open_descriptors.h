// The number of file descriptors the test process holds open now, read from
// /proc/self/fd (0 when it cannot be listed).
#pragma once

#include <dirent.h>

#include <cstddef>

inline std::size_t open_descriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return 0;
  std::size_t count = 0;
  while (const dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.') ++count;
  closedir(dir);
  return count;
}
