// Bytes are counted as the allocator's usable size of each block, the same
// number at allocation and at release. The program is single-threaded; the
// counter is too.
#include "bench/engine/heap_counter.h"

#include <malloc.h>

#include <cerrno>
#include <cstdint>

extern "C" {
// The replacements below are malloc and free themselves, so they reach glibc's allocator through
// these names; a call to malloc from there would come back to itself without end.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

std::size_t g_in_use = 0;
std::size_t g_base = 0;
std::size_t g_peak = 0;
std::size_t g_allocations = 0;

// A null block, from a failed call, leaves every count as it was.
void* taken(void* block) {
  if (block == nullptr) return nullptr;
  g_in_use += malloc_usable_size(block);
  ++g_allocations;
  if (g_in_use > g_peak) g_peak = g_in_use;
  return block;
}

void given_back(void* block) {
  if (block != nullptr) g_in_use -= malloc_usable_size(block);
}

}  // namespace

namespace heap_counter {

void start() {
  // Blocks older than the start may be freed later and take g_in_use below the base. The peak
  // begins at the base and only grows, so peak() cannot wrap below zero.
  g_base = g_in_use;
  g_peak = g_in_use;
  g_allocations = 0;
}
std::size_t peak() { return g_peak - g_base; }
std::size_t allocations() { return g_allocations; }

}  // namespace heap_counter

extern "C" {

void* malloc(std::size_t size) noexcept { return taken(__libc_malloc(size)); }
void* calloc(std::size_t count, std::size_t size) noexcept { return taken(__libc_calloc(count, size)); }
void free(void* block) noexcept {
  // The size is read from the block itself, so it has to be taken off before the release.
  given_back(block);
  __libc_free(block);
}
void* realloc(void* block, std::size_t size) noexcept {
  // Taken off first, since the old block may be gone once the call returns.
  given_back(block);
  void* moved = __libc_realloc(block, size);
  // A failed realloc keeps the old block.
  if (moved == nullptr && size != 0 && block != nullptr) {
    // Put back by hand and not through taken(), which would count an allocation that did not
    // happen.
    g_in_use += malloc_usable_size(block);
    return nullptr;
  }
  return taken(moved);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept { return taken(__libc_memalign(alignment, size)); }
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  return taken(__libc_memalign(alignment, size));
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
  void* block = taken(__libc_memalign(alignment, size));
  if (block == nullptr) return ENOMEM;
  *out = block;
  return 0;
}
void* valloc(std::size_t size) noexcept { return taken(__libc_memalign(4096, size)); }
// The size is rounded up to whole pages: 5000 + 4095 = 9095 is cut to 8192.
void* pvalloc(std::size_t size) noexcept { return taken(__libc_memalign(4096, (size + 4095) & ~std::size_t{4095})); }

}  // extern "C"
