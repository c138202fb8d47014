// Every host function, generated from VENTARW_HOST_API: each call counts
// itself, reads every text it is handed to its end (so that a text without
// its zero shows under AddressSanitizer), and answers from the fuzz input.
// Filled buffers honour the capacity as a real host does: at most
// capacity - 1 characters and the zero.
#include "fuzz/fuzz_host.h"

#include "fuzz/fuzz_input.h"
#include "platform/winapi.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace fuzz_host {

namespace {

#define FH_INDEX(form, kind, name, member, ...) k_##name,
enum Index : unsigned { VENTARW_HOST_API(FH_INDEX) kIndexCount };
#undef FH_INDEX
static_assert(kIndexCount == kHostApiCount);

struct State {
  std::string_view answers;
  std::size_t pos = 0;
  TextMode mode = TextMode::Stream;
  std::string argline;
  void* object = nullptr;  // what VNSETPOINTER stored
  unsigned counts[kIndexCount] = {};
};
State g;
char slot_tag;

std::uint8_t next_byte() { return g.pos < g.answers.size() ? static_cast<std::uint8_t>(g.answers[g.pos++]) : 0; }

template <class T>
T next_number() {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v |= std::uint64_t{next_byte()} << (8 * i);
  return static_cast<T>(v);
}

// Stream mode, per text: the low two bits of one byte pick empty (0), the
// maximum (1) or a 16-bit length of bytes taken from the answers (2, 3); the
// length may pass the capacity, which cuts it as a host cuts a long field.
void fill_text(char* out, std::uint16_t cap) {
  FUZZ_CHECK(out != nullptr);
  if (cap == 0) return;  // no room even for the zero
  const std::size_t room = cap - 1u;
  std::size_t length = 0;
  bool from_answers = false;
  TextMode mode = g.mode;
  if (mode == TextMode::Stream) {
    const std::uint8_t pick = next_byte() & 3u;
    mode = pick == 0 ? TextMode::Empty : pick == 1 ? TextMode::Maximal : TextMode::Stream;
  }
  if (mode == TextMode::Maximal) length = room;
  if (mode == TextMode::Stream) {
    length = next_number<std::uint16_t>();
    from_answers = true;
  }
  length = std::min(length, room);
  char filler = 0;
  if (!from_answers && length > 0) {
    filler = static_cast<char>(next_byte());
    if (filler == '\0') filler = 'x';
  }
  for (std::size_t i = 0; i < length; ++i) out[i] = from_answers ? static_cast<char>(next_byte()) : filler;
  out[length] = '\0';
}

void fill_args_line(char* out, std::uint16_t cap) {
  FUZZ_CHECK(out != nullptr);
  if (cap == 0) return;
  const std::size_t n = std::min<std::size_t>(g.argline.size(), cap - 1u);
  std::memcpy(out, g.argline.data(), n);
  out[n] = '\0';
}

void touch(const char* text) {
  FUZZ_CHECK(text != nullptr);
  volatile std::size_t length = std::strlen(text);
  (void)length;
}

// The argument kinds of the list, as tags the call tells apart.
struct Value {
  template <class T>
  explicit Value(T v) : value(static_cast<std::uint32_t>(v)) {}
  std::uint32_t value;
};
struct Text {
  const char* text;
};
struct Out {
  char* buffer;
};
struct Cap {
  std::uint16_t size;
};
struct List {
  std::uint16_t* items;
};
struct Pu16 {
  std::uint16_t* value;
};
struct Ptr {
  void* object;
};

#define FH_TAG_U8(name) Value(name)
#define FH_TAG_U16(name) Value(name)
#define FH_TAG_S16(name) Value(name)
#define FH_TAG_U32(name) Value(name)
#define FH_TAG_STYLE(name) Value(name)
#define FH_TAG_TEXT(name) \
  Text { name }
#define FH_TAG_OUT(name) \
  Out { name }
#define FH_TAG_CAP(name) \
  Cap { name }
#define FH_TAG_LIST(name) \
  List { name }
#define FH_TAG_PU16(name) \
  Pu16 { name }
#define FH_TAG_PTR(name) \
  Ptr { name }
#define FH_ARG(kind, name) FH_TAG_##kind(name)

// One host call: its arguments in list order, then its result. A buffer is
// filled when its capacity arrives, a position list when its count does.
class Call {
 public:
  explicit Call(Index index) : index_(index) { ++g.counts[index]; }
  void check_slot(LPSLOT s) { FUZZ_CHECK(s == slot()); }
  template <class... A>
  void take(A... args) {
    (arg(args), ...);
  }
  template <class R>
  R result() {
    if constexpr (std::is_void_v<R>) {
      return;
    } else if constexpr (std::is_same_v<R, char*>) {
      return out_;
    } else if constexpr (std::is_same_v<R, void*>) {
      return g.object;
    } else {
      return next_number<R>();
    }
  }

 private:
  void arg(Value v) {
    if (list_ == nullptr) return;
    for (std::uint32_t i = 0; i < v.value; ++i) list_[i] = next_number<std::uint16_t>();
    list_ = nullptr;
  }
  void arg(Text t) { touch(t.text); }
  void arg(Out o) { out_ = o.buffer; }
  void arg(Cap c) { index_ == k_VNARGS ? fill_args_line(out_, c.size) : fill_text(out_, c.size); }
  void arg(List l) {
    FUZZ_CHECK(l.items != nullptr);
    list_ = l.items;
  }
  void arg(Pu16 p) {
    FUZZ_CHECK(p.value != nullptr);
    *p.value = next_number<std::uint16_t>();
  }
  void arg(Ptr p) { g.object = p.object; }

  Index index_;
  char* out_ = nullptr;
  std::uint16_t* list_ = nullptr;
};

#define FH_CHECK_SLOT_SLOT call.check_slot(slot);
#define FH_CHECK_SLOT_FREE

}  // namespace

void reset(std::string_view answers, std::string argline) {
  g = State{};
  g.argline = std::move(argline);
  g.answers = answers;
  if (!answers.empty()) {
    const std::uint8_t mode = next_byte() % 3u;
    g.mode = mode == 1 ? TextMode::Maximal : mode == 2 ? TextMode::Empty : TextMode::Stream;
  }
}

LPSLOT slot() { return reinterpret_cast<LPSLOT>(&slot_tag); }

unsigned calls(std::string_view name) {
  for (unsigned i = 0; i < kHostApiCount; ++i)
    if (name == kHostApiNames[i]) return g.counts[i];
  fuzz::fail("no host function of that name");
}

}  // namespace fuzz_host

using namespace fuzz_host;

#define FH_DEFINE(form, kind, name, member, ...)                      \
  extern "C" VN_T_##kind VN_CALL name(VN_PARAMS(form, __VA_ARGS__)) { \
    Call call(k_##name);                                              \
    FH_CHECK_SLOT_##form call.take(VN_LIST(FH_ARG, __VA_ARGS__));     \
    return call.result<VN_T_##kind>();                                \
  }
VENTARW_HOST_API(FH_DEFINE)
#undef FH_DEFINE

// The two user services only a host can give: the focus window, and a
// message box that is answered with OK at once.
extern "C" {

HWND GetFocus(void) { return reinterpret_cast<HWND>(&slot_tag); }

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
  touch(text);
  touch(caption);
  return 1;
}

}  // extern "C"
