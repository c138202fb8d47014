// A process's resident memory as the kernel reports it in /proc/PID/status:
// VmRSS now and VmHWM, the highest it has been.
#pragma once

#include <sys/types.h>

#include <cstdint>

struct Resident {
  std::uint64_t rss_kib = 0;
  std::uint64_t hwm_kib = 0;
};

Resident resident_of(pid_t pid);
