// The host clock's real time comes from the local time zone of the process.
#include "emulator/core/clock.h"

#include <ctime>

namespace ventarw {

DateTime Clock::now() const {
  if (fixed_) return *fixed_;
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return DateTime{static_cast<std::uint16_t>(local.tm_year + 1900), static_cast<std::uint16_t>(local.tm_mon + 1),
                  static_cast<std::uint16_t>(local.tm_mday),        static_cast<std::uint16_t>(local.tm_hour),
                  static_cast<std::uint16_t>(local.tm_min),         static_cast<std::uint16_t>(local.tm_sec)};
}

}  // namespace ventarw
