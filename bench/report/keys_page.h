// The benchmarks page's section on terminal lines: bytes a caller's
// terminal receives per key, the terminal view's beside `dialog`'s.
#pragma once

#include "results.h"

#include <ostream>

void keys_section(std::ostream& out, const Results& r);
