// The benchmarks page: the machine, each engine against its floor at every
// size, one command at a time, the list commands, the peak heap.
#pragma once

#include "results.h"

#include <ostream>

void write_page(std::ostream& out, const Results& r);
