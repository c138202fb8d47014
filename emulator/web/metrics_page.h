// The server's metrics in the Prometheus text exposition format (version
// 0.0.4): what a collector scrapes from the --metrics listener.
#pragma once

#include "emulator/web/serve_counters.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <string>

namespace ventarw::web {

// Callers present, by the line they came on: web, ssh, telnet.
using CallersByLine = std::array<std::size_t, 3>;

std::string metrics_text(const ServeCounters& counters, const CallersByLine& callers,
                         std::chrono::steady_clock::duration running);

inline constexpr const char* kMetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

}  // namespace ventarw::web
