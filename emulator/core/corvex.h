// The Corvex command engine as far as modules use it: a set command that adds
// an amount to a numeric field of a user record,
//   [set(user,ID,"FIELD+AMOUNT")]
// with FIELD an assignment name (BALANCE, TOTALCALL, ...) and AMOUNT decimal
// digits; the sum wraps at the field's width. Anything else is refused.
#pragma once

#include "emulator/core/store.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ventarw {

// Results of the engine: 0 done, negative refused.
enum CorvexCode : std::int16_t {
  kCorvexDone = 0,
  kCorvexUnknownCommand = -1,
  kCorvexBadUserNumber = -2,
  kCorvexUnknownUser = -3,
  kCorvexUnknownField = -4,
  kCorvexNotNumeric = -5,
  kCorvexBadAmount = -6,
};

struct CorvexResult {
  std::int16_t code = kCorvexDone;
  std::string reason;  // why a command was refused; empty when done
};

CorvexResult corvex_execute(std::string_view command, Store& store);

}  // namespace ventarw
