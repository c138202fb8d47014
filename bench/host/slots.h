// The server's resident memory as slots pile up: idle, with one caller whose
// dialog waits, and with many such callers who opened the dialog page and
// went no further; at some counts on the way, the memory then and what
// opening and closing one more session costs.
#pragma once

#include "resident.h"

#include "bench/load/serve_process.h"

#include <vector>

// At `slots` sessions open: the memory, and the medians of a batch of
// sessions each opened (the first visit, which runs the slot to its dialog)
// and closed (sign-out: the dialog cancelled, the others told).
struct SlotMark {
  unsigned slots = 0;
  Resident resident;
  double open_ms = 0;
  double close_ms = 0;
};

struct SlotMemory {
  Resident idle;
  Resident one;
  Resident many;
  unsigned wanted = 0;
  unsigned opened = 0;     // sessions holding a slot in `many`, the first one included
  int refused_status = 0;  // the HTTP status that stopped the opening early, 0 if none did
  double seconds = 0;      // how long opening them took
  std::vector<SlotMark> marks;
};

// `marks`: the counts, ascending, at which memory and a batch of opens and
// closes are measured (those above `wanted` or not reached are skipped).
// How many sessions each mark opens and closes one at a time.
unsigned open_close_sessions();
SlotMemory measure_slots(const ventarw::web::load::ServeProcess& server, unsigned wanted, double seconds,
                         unsigned concurrency, const std::vector<unsigned>& marks);
