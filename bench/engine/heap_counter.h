// A count of the heap in use, kept by this program's own malloc, free and
// their kin (which hand the work on to the C library's allocator), so that
// every allocation is seen: operator new, the C library's own, the module's.
#pragma once

#include <cstddef>

namespace heap_counter {

// Starts a measurement: the peak is taken from the bytes in use now.
void start();
// Bytes in use above the start, at the most, since the start.
std::size_t peak();
// Allocations since the start.
std::size_t allocations();

}  // namespace heap_counter
