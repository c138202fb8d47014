// The call trace: one line per host call, NAME(arguments after the slot
// handle) and " -> " with the result or what the call filled in. Arguments
// and results are formatted by their kind in the host API list (see
// host/ventarw.h); OUT buffers, filled lists and filled values show nothing
// in the argument list. Lines are built only when tracing is on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ventarw::trace {

// One tag type per value kind of the host API list.
struct KindVOID {};
struct KindU8 {};
struct KindU16 {};
struct KindS16 {};
struct KindU32 {};
struct KindSTYLE {};
struct KindTEXT {};
struct KindOUT {};
struct KindCAP {};
struct KindPTR {};
struct KindPU16 {};
struct KindLIST {};
struct KindPSTR {};

template <class Kind, class T>
struct Tagged {
  T value;
};
template <class Kind, class T>
Tagged<Kind, T> tag(T value) {
  return {value};
}

// C string literal syntax: \\ \" \a \b \t \n \v \f \r, other control
// characters as three-digit octal (which no following digit can extend).
// At most `limit` bytes are read.
void append_quoted(std::string& out, const char* text, std::size_t limit = SIZE_MAX);

class Line {
 public:
  explicit Line(std::string_view name);

  template <class... V>
  void args(const V&... values) {
    (arg(values), ...);
    text_ += ')';
  }
  // What the call filled in: lists and 16-bit values. `count` is the call's
  // result where it says how many entries of a list were written.
  template <class... V>
  void filled([[maybe_unused]] std::uint32_t count, const V&... values) {
    (fill(values, count), ...);
  }
  template <class Kind, class T>
  void result(Kind kind, T value) {
    if (!filled_) put_result(kind, value);
  }

  const std::string& text() const { return text_; }

 private:
  void separate();
  void arg(const Tagged<KindU8, std::uint8_t>& v);
  void arg(const Tagged<KindU16, std::uint16_t>& v);
  void arg(const Tagged<KindS16, std::int16_t>& v);
  void arg(const Tagged<KindU32, std::uint32_t>& v);
  void arg(const Tagged<KindSTYLE, std::uint32_t>& v);
  void arg(const Tagged<KindTEXT, const char*>& v);
  void arg(const Tagged<KindCAP, std::uint16_t>& v);
  void arg(const Tagged<KindPTR, void*>& v);
  void arg(const Tagged<KindOUT, char*>&) {}
  void arg(const Tagged<KindPU16, std::uint16_t*>&) {}
  void arg(const Tagged<KindLIST, std::uint16_t*>&) {}

  template <class Kind, class T>
  void fill(const Tagged<Kind, T>&, std::uint32_t) {}
  void fill(const Tagged<KindPU16, std::uint16_t*>& v, std::uint32_t);
  void fill(const Tagged<KindLIST, std::uint16_t*>& v, std::uint32_t count);
  void start_filled();

  void put_result(KindVOID, int) {}
  void put_result(KindU8, std::uint8_t value);
  void put_result(KindU16, std::uint16_t value);
  void put_result(KindS16, std::int16_t value);
  void put_result(KindU32, std::uint32_t value);
  void put_result(KindPTR, void* value);
  void put_result(KindPSTR, char* value);

  std::string text_;
  // The capacity of the call's OUT buffer: a filled text is read no further,
  // since a buffer the host did not fill may hold no terminating zero.
  std::size_t out_capacity_ = SIZE_MAX;
  bool first_ = true;
  bool filled_ = false;
};

// MessageBox("text", "caption", type)
std::string message_box_line(const char* text, const char* caption, std::uint32_t type);

}  // namespace ventarw::trace
