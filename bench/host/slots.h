// The server's resident memory as slots pile up: idle, with one caller whose
// dialog waits, and with many such callers who opened the dialog page and
// went no further.
#pragma once

#include "resident.h"

#include "emulator/web/tools/serve_process.h"

struct SlotMemory {
  Resident idle;
  Resident one;
  Resident many;
  unsigned wanted = 0;
  unsigned opened = 0;     // sessions holding a slot in `many`, the first one included
  int refused_status = 0;  // the HTTP status that stopped the opening early, 0 if none did
  double seconds = 0;      // how long opening them took
};

SlotMemory measure_slots(const ventarw::web::load::ServeProcess& server, unsigned wanted, double seconds,
                         unsigned concurrency);
