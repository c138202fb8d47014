// What GET /healthz answers: whether the server can serve a caller now. The
// host thread must take a trivial read of the database within a short
// bound, and every mapped drive's folder must be there. The reason given is
// a few words, never a path, an address or a version.
#pragma once

#include "emulator/core/store.h"
#include "emulator/web/host_thread.h"

#include <chrono>
#include <string_view>

namespace ventarw::web {

enum class Health { Ok, HostBusy, DatabaseDown, DriveMissing };

// How long the host thread may take to answer before it counts as stuck.
inline constexpr std::chrono::seconds kHealthBound{2};

Health check_health(HostThread& host_thread, Store& store, std::chrono::steady_clock::duration bound = kHealthBound);

// "ok", or the short reason a 503 gives.
std::string_view health_text(Health health);

}  // namespace ventarw::web
