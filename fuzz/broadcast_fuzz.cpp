// Fuzz target: Broadcast over arbitrary messages and lengths, a sequence of
// them on one object, which is then destroyed (a node left behind shows as a
// leak).
//
// Input: one byte n, n bytes of host answers (VNSLOT, VNGETUSERID), then
// messages, each a 16-bit little-endian length and that many bytes. Every
// message is handed over in a heap block of exactly its length, so that a
// byte read past it shows. Checks: every message gives 1, and the list's
// count agrees with its nodes.
#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_input.h"
#include "plugin/entry_points.h"
#include "plugin/questionnaire.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t answers = std::min<std::size_t>(data[0], size - 1);
  fuzz_host::reset(std::string_view(reinterpret_cast<const char*>(data + 1), answers), "");
  data += 1 + answers;
  size -= 1 + answers;

  LPSLOT slot = fuzz_host::slot();
  char title[VN_TITLE_SIZE];
  FUZZ_CHECK(PLUGTYPE(slot, title) == 1);
  auto* object = static_cast<Plugin*>(VNGETPOINTER(slot));
  while (size > 0) {
    std::size_t length = data[0];
    if (size > 1) length |= std::size_t{data[1]} << 8;
    const std::size_t header = size > 1 ? 2 : 1;
    length = std::min(length, size - header);
    const auto message = std::make_unique<std::uint8_t[]>(length);
    if (length > 0) std::memcpy(message.get(), data + header, length);
    FUZZ_CHECK(PLUGBROADCAST(slot, message.get(), static_cast<std::uint16_t>(length)) == 1);
    const auto& records = object->connections().records();
    FUZZ_CHECK(object->connections().size() == static_cast<std::size_t>(std::distance(records.begin(), records.end())));
    data += header + length;
    size -= header + length;
  }
  PLUGDESTROY(slot);
  return 0;
}
