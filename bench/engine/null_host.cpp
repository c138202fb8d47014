// The null host's functions, generated from the host API list like the real
// host's, so that none can be missing or drift. Each answers by the kind of
// its result unless a row below says otherwise: nothing, zero, or a small
// fixed text cut to the buffer it is given.
#include "bench/engine/null_host.h"

#include <cstddef>
#include <cstring>
#include <tuple>
#include <type_traits>

namespace {

struct State {
  std::string args;
  void* object = nullptr;  // VNSETPOINTER's, handed back by VNGETPOINTER
  std::uint64_t calls = 0;
  std::int16_t check = 0;  // VNGETCHECK alternates between 1 and 0
};
State g_state;
char g_slot_cell;

// Copies text into a host buffer of `capacity` bytes, zero included.
char* put_text(char* out, std::uint16_t capacity, const char* text) {
  if (out == nullptr || capacity == 0) return out;
  std::size_t n = std::strlen(text);
  if (n > capacity - 1u) n = capacity - 1u;
  std::memcpy(out, text, n);
  out[n] = '\0';
  return out;
}

#define NULL_HOST_ENUM(form, result, name, member, ...) name,
enum class Fn { VENTARW_HOST_API(NULL_HOST_ENUM) };
#undef NULL_HOST_ENUM

// The answer by result kind. A text result whose last two arguments are a
// buffer and its capacity fills the buffer.
template <class R, class... A>
R by_kind(A... args) {
  if constexpr (std::is_same_v<R, char*>) {
    using Args = std::tuple<A...>;
    constexpr std::size_t n = sizeof...(A);
    if constexpr (n >= 2) {
      if constexpr (std::is_same_v<std::tuple_element_t<n - 2, Args>, char*> &&
                    std::is_same_v<std::tuple_element_t<n - 1, Args>, std::uint16_t>) {
        Args values(args...);
        return put_text(std::get<n - 2>(values), std::get<n - 1>(values), null_host::kRecordText);
      }
    }
    return nullptr;
  } else if constexpr (!std::is_void_v<R>) {
    return R{};
  }
}

template <Fn F>
struct Serve {
  template <class R, class... A>
  static R call(A... args) {
    return by_kind<R>(args...);
  }
};

// The rows that answer otherwise.
template <>
struct Serve<Fn::VNARGS> {
  template <class R>
  static R call(LPSLOT, char* args, std::uint16_t size) {
    return put_text(args, size, g_state.args.c_str());
  }
};
template <>
struct Serve<Fn::VNSETPOINTER> {
  template <class R>
  static R call(LPSLOT, void* object) {
    g_state.object = object;
  }
};
template <>
struct Serve<Fn::VNGETPOINTER> {
  template <class R>
  static R call(LPSLOT) {
    return g_state.object;
  }
};
template <>
struct Serve<Fn::VNGETTEXT> {
  template <class R>
  static R call(LPSLOT, std::uint16_t, char* text, std::uint16_t size) {
    return put_text(text, size, null_host::kControlText);
  }
};
template <>
struct Serve<Fn::VNGETCHECK> {
  template <class R>
  static R call(LPSLOT, std::uint16_t) {
    g_state.check = static_cast<std::int16_t>(1 - g_state.check);
    return g_state.check;
  }
};
template <>
struct Serve<Fn::VNGETSELECTED> {
  template <class R>
  static R call(LPSLOT, std::uint16_t) {
    return null_host::kSelectedItem;
  }
};
template <>
struct Serve<Fn::VNGETSELCOUNT> {
  template <class R>
  static R call(LPSLOT, std::uint16_t) {
    return static_cast<std::uint16_t>(std::size(null_host::kSelectedItems));
  }
};
template <>
struct Serve<Fn::VNGETSELLIST> {
  template <class R>
  static R call(LPSLOT, std::uint16_t, std::uint16_t* positions, std::uint16_t count) {
    std::uint16_t n = 0;
    for (; positions != nullptr && n < count && n < std::size(null_host::kSelectedItems); ++n)
      positions[n] = null_host::kSelectedItems[n];
    return n;
  }
};
template <>
struct Serve<Fn::VNGETUSERID> {
  template <class R>
  static R call(LPSLOT) {
    return null_host::kUserId;
  }
};
template <>
struct Serve<Fn::VNDATEDECODE> {
  template <class R>
  static R call(std::uint32_t, std::uint16_t* year, std::uint16_t* month, std::uint16_t* day) {
    if (year != nullptr) *year = 2026;
    if (month != nullptr) *month = 12;
    if (day != nullptr) *day = 22;
  }
};

}  // namespace

namespace null_host {

LPSLOT slot() { return reinterpret_cast<LPSLOT>(&g_slot_cell); }
void set_args(const std::string& argline) { g_state.args = argline; }
std::uint64_t calls() { return g_state.calls; }

}  // namespace null_host

#define NULL_HOST_DEFINE(form, result, name, member, ...)                             \
  VN_T_##result VN_CALL name(VN_PARAMS(form, __VA_ARGS__)) {                          \
    ++g_state.calls;                                                                  \
    return Serve<Fn::name>::template call<VN_T_##result>(VN_ARGS(form, __VA_ARGS__)); \
  }

extern "C" {
VENTARW_HOST_API(NULL_HOST_DEFINE)
}
#undef NULL_HOST_DEFINE
