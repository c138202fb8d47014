// The drives are read from the process-wide drive map (one environment
// variable a letter); the database is read on the host thread, as every
// other use of the store is.
#include "emulator/web/health_check.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace ventarw::web {

namespace {

bool drives_reachable() {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const char* folder = std::getenv((std::string("VENTARW_DRIVE_") + letter).c_str());
    if (folder == nullptr || *folder == '\0') continue;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error) || ::access(folder, R_OK | W_OK | X_OK) != 0) return false;
  }
  return true;
}

// Columns: health, the text the page gives.
struct HealthRow {
  Health health;
  std::string_view text;
};
constexpr std::array kHealthTexts{
    HealthRow{Health::Ok, "ok"},
    HealthRow{Health::HostBusy, "unavailable: the host does not answer"},
    HealthRow{Health::DatabaseDown, "unavailable: the database does not answer"},
    HealthRow{Health::DriveMissing, "unavailable: a drive is not reachable"},
};

}  // namespace

Health check_health(HostThread& host_thread, Store& store, std::chrono::steady_clock::duration bound) {
  const std::optional<bool> database = host_thread.answer_within(bound, [&store] {
    const StoreRead read(store);
    store.load_settings();
    return true;
  });
  if (!database) return Health::HostBusy;
  if (!*database) return Health::DatabaseDown;
  if (!drives_reachable()) return Health::DriveMissing;
  return Health::Ok;
}

std::string_view health_text(Health health) {
  for (const HealthRow& row : kHealthTexts)
    if (row.health == health) return row.text;
  return "unavailable";
}

}  // namespace ventarw::web
