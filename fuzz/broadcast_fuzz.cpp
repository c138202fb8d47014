// Fuzz target: Broadcast over arbitrary messages and lengths, a sequence of
// them on one object, which is then destroyed (a node left behind shows as a
// leak).
//
// Input: one byte n, n bytes of host answers (VNSLOT, VNGETUSERID), then
// messages, each a 16-bit little-endian length and that many bytes. Every
// message is handed over in a heap block of exactly its length, so that a
// byte read past it shows. Checks: every message gives 1, and the list's
// count agrees with its nodes, and the list reads as a plain linked list
// given the same messages does (the model: add at the front, remove the
// first equal record walking from the front).
#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_input.h"
#include "plugin/entry_points.h"
#include "plugin/questionnaire.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <list>
#include <memory>

namespace {

// What the list must hold after `message`, by the rules of the broadcasts.
// Whether an enter names the object's own user depends on the host's answers,
// which the input streams: `entered` says whether the object took it.
void model_message(std::list<tagVnBroadEnter>& model, const std::uint8_t* m, std::size_t length, bool entered) {
  if (length == 0) return;
  const std::uint8_t* rest = m + 1;
  std::size_t left = length - 1;
  if (m[0] == 1 && left >= 2) {
    const unsigned count = rest[0] | rest[1] << 8;
    rest += 2;
    left -= 2;
    for (unsigned i = 0; i < count && left >= sizeof(tagVnBroadEnter); ++i, rest += sizeof(tagVnBroadEnter))
      model.push_front(read_broad_enter(rest)), left -= sizeof(tagVnBroadEnter);
  } else if (m[0] == 2 && left >= sizeof(tagVnBroadEnter)) {
    if (entered) model.push_front(read_broad_enter(rest));
  } else if (m[0] == 3 && left >= 4) {
    const std::int32_t id = read_le32(rest);
    for (auto it = model.begin(); it != model.end(); ++it)
      if (it->MultiID == id) {
        model.erase(it);
        break;
      }
  }
}

}  // namespace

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
  std::list<tagVnBroadEnter> model;
  while (size > 0) {
    std::size_t length = data[0];
    if (size > 1) length |= std::size_t{data[1]} << 8;
    const std::size_t header = size > 1 ? 2 : 1;
    length = std::min(length, size - header);
    const auto message = std::make_unique<std::uint8_t[]>(length);
    if (length > 0) std::memcpy(message.get(), data + header, length);
    const std::size_t before = object->connections().size();
    FUZZ_CHECK(PLUGBROADCAST(slot, message.get(), static_cast<std::uint16_t>(length)) == 1);
    model_message(model, data + header, length, object->connections().size() > before);
    const auto& records = object->connections().records();
    FUZZ_CHECK(object->connections().size() == static_cast<std::size_t>(std::distance(records.begin(), records.end())));
    FUZZ_CHECK(object->connections().size() == model.size());
    auto expected = model.begin();
    for (const tagVnBroadEnter& r : records) {
      FUZZ_CHECK(std::memcmp(&r, &*expected, sizeof r) == 0);
      ++expected;
    }
    data += header + length;
    size -= header + length;
  }
  PLUGDESTROY(slot);
  return 0;
}
