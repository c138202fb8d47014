// The host clock: the real local time, or a time fixed by the caller (tests,
// --now), so that runs with dates can be repeated exactly.
#pragma once

#include "emulator/core/host_date.h"

#include <cstdint>
#include <optional>

namespace ventarw {

class Clock {
 public:
  void fix(const DateTime& value) { fixed_ = value; }
  void use_real_time() { fixed_.reset(); }
  bool is_fixed() const { return fixed_.has_value(); }

  DateTime now() const;
  std::uint32_t now_encoded() const { return encode_host_date(now()); }

 private:
  std::optional<DateTime> fixed_;
};

}  // namespace ventarw
