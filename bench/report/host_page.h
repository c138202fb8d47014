// The host's part of the benchmarks page: `ventarw serve` under load beside
// its own static page, and its resident memory with slots open.
#pragma once

#include "results.h"

#include <ostream>

// Rows for the memory table (same columns as the engine's peak heap rows).
void host_memory_rows(std::ostream& out, const Results& r);
// The section "The host under load".
void host_section(std::ostream& out, const Results& r);
