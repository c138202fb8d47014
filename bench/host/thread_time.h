// The processor time one named thread of another process has used, as the
// kernel counts it in /proc/PID/task/TID/stat (user and system time, in clock
// ticks).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

// Seconds; none when the process has no thread of that name.
std::optional<double> thread_cpu_seconds(pid_t pid, const std::string& name);
