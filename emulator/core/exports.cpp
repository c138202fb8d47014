// The exported host functions, generated from the host API list: each finds
// the active host and the slot of its handle, calls the host's method of the
// same name and, with tracing on, writes the call's trace line. Modules link
// against these by name; a program that loads modules exports them.
#include "emulator/core/host.h"
#include "emulator/core/trace.h"

#include <string>
#include <type_traits>

namespace ventarw {

namespace {

// Runs one host call. `ready` says whether there is a host (and a slot, for
// the functions that take one) to serve it; without, the result is zero.
template <class R, class ResultKind, class Call, class... Values>
R dispatch(Host* host, bool ready, const char* name, Call&& call, const Values&... values) {
  if (host == nullptr) {
    if constexpr (!std::is_void_v<R>)
      return R{};
    else
      return;
  }
  host->begin_call();
  if (!ready && host->tracing()) host->note(std::string("unknown slot handle in ") + name);
  if constexpr (std::is_void_v<R>) {
    if (ready) call();
    if (!host->tracing()) return host->end_call(nullptr);
    trace::Line line(name);
    line.args(values...);
    line.filled(0, values...);
    host->end_call(&line.text());
  } else {
    const R result = ready ? call() : R{};
    if (!host->tracing()) {
      host->end_call(nullptr);
      return result;
    }
    trace::Line line(name);
    line.args(values...);
    std::uint32_t count = 0;
    if constexpr (std::is_integral_v<R>) count = static_cast<std::uint32_t>(result);
    line.filled(count, values...);
    line.result(ResultKind{}, result);
    host->end_call(&line.text());
    return result;
  }
}

}  // namespace

}  // namespace ventarw

#define VENTARW_TRACE_VALUE(kind, name) ventarw::trace::tag<ventarw::trace::Kind##kind>(name)

#define VENTARW_EXPORT_SLOT(result, name, ...)                                                                  \
  VN_T_##result VN_CALL name(VN_PARAMS(SLOT, __VA_ARGS__)) {                                                    \
    ventarw::Host* host = ventarw::Host::active();                                                              \
    ventarw::Slot* target = host ? host->find_slot(slot) : nullptr;                                             \
    return ventarw::dispatch<VN_T_##result, ventarw::trace::Kind##result>(host, target != nullptr, #name, [&] { \
      return host->name(*target VN_TAIL(VN_ARG, __VA_ARGS__));                                                  \
    } VN_TAIL(VENTARW_TRACE_VALUE, __VA_ARGS__));                                                               \
  }
#define VENTARW_EXPORT_FREE(result, name, ...)                                                     \
  VN_T_##result VN_CALL name(VN_PARAMS(FREE, __VA_ARGS__)) {                                       \
    ventarw::Host* host = ventarw::Host::active();                                                 \
    return ventarw::dispatch<VN_T_##result, ventarw::trace::Kind##result>(host, true, #name, [&] { \
      return host->name(VN_ARGS(FREE, __VA_ARGS__));                                               \
    } VN_TAIL(VENTARW_TRACE_VALUE, __VA_ARGS__));                                                  \
  }
#define VENTARW_EXPORT(form, result, name, member, ...) VN_CAT(VENTARW_EXPORT_, form)(result, name, __VA_ARGS__)

extern "C" {
VENTARW_HOST_API(VENTARW_EXPORT)
}
