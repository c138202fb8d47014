// The rows of the Windows module-definition files, worked out by the compiler
// that builds the module and the host: every export's name, its ordinal and
// the bytes of arguments that __stdcall adds to its symbol (PLUGTYPE@8). The
// build reads the rows out of this file's object (write_defs.cmake); nothing
// here runs.
#include "host/ventarw.h"
#include "plugin/entry_points.h"

#include <array>
#include <cstddef>

namespace {

// Every argument fills whole 32-bit stack words.
template <class... Args>
constexpr unsigned kStackBytes = (0u + ... + static_cast<unsigned>((sizeof(Args) + 3) / 4 * 4));

// One row as text: "BRENVIK_DEF <list> <ordinal> <name> <bytes>".
struct Row {
  char text[80] = {};
};

constexpr void put(Row& row, unsigned& at, const char* text) {
  while (*text != '\0') row.text[at++] = *text++;
  row.text[at++] = ' ';
}

constexpr void put(Row& row, unsigned& at, unsigned number) {
  char digits[10] = {};
  unsigned count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  while (count != 0) row.text[at++] = digits[--count];
  row.text[at++] = ' ';
}

constexpr Row make_row(const char* list, unsigned ordinal, const char* name, unsigned bytes) {
  Row row;
  unsigned at = 0;
  put(row, at, "BRENVIK_DEF");
  put(row, at, list);
  put(row, at, ordinal);
  put(row, at, name);
  put(row, at, bytes);
  row.text[at - 1] = '\0';
  return row;
}

// The module's entry points carry their own ordinals.
#define ENTRY_ROW(ordinal, name, result, ...) make_row("module", ordinal, #name, kStackBytes<__VA_ARGS__>),
[[gnu::used]] constexpr Row kModuleRows[] = {BRENVIK_ENTRY_POINTS(ENTRY_ROW)};
#undef ENTRY_ROW

// The host's functions are numbered in list order.
struct HostFunction {
  const char* name;
  unsigned bytes;
};
#define VN_TYPE(kind, name) VN_T_##kind
#define HOST_BYTES_SLOT(...) kStackBytes<LPSLOT VN_TAIL(VN_TYPE, __VA_ARGS__)>
#define HOST_BYTES_FREE(...) kStackBytes<VN_LIST(VN_TYPE, __VA_ARGS__)>
#define HOST_FUNCTION(form, result, name, member, ...) HostFunction{#name, VN_CAT(HOST_BYTES_, form)(__VA_ARGS__)},
constexpr HostFunction kHostFunctions[] = {VENTARW_HOST_API(HOST_FUNCTION)};
#undef HOST_FUNCTION

constexpr std::size_t kHostCount = sizeof kHostFunctions / sizeof kHostFunctions[0];

constexpr std::array<Row, kHostCount> host_rows() {
  std::array<Row, kHostCount> rows{};
  for (std::size_t i = 0; i < kHostCount; ++i)
    rows[i] = make_row("host", static_cast<unsigned>(i + 1), kHostFunctions[i].name, kHostFunctions[i].bytes);
  return rows;
}
[[gnu::used]] constexpr std::array<Row, kHostCount> kHostRows = host_rows();

// How many rows of each list the object holds, so that the reader can tell a
// row it missed: "BRENVIK_DEF count 19 module 0".
constexpr std::size_t kModuleCount = sizeof kModuleRows / sizeof kModuleRows[0];
static_assert(kModuleCount == 19, "a module has 19 entry points");
static_assert(kHostCount == 127, "the host has 127 functions");
[[gnu::used]] constexpr Row kCountRows[] = {make_row("count", kModuleCount, "module", 0),
                                            make_row("count", kHostCount, "host", 0)};

}  // namespace
