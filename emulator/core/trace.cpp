// Formatting of trace lines by value kind.
#include "emulator/core/trace.h"

#include "emulator/core/shown_text.h"

#include <cstdio>
#include <cstring>

namespace ventarw::trace {

namespace {

void append_pointer(std::string& out, const void* p) {
  if (p == nullptr) {
    out += "null";
    return;
  }
  // The longest 64-bit value takes "0x", 16 digits and a terminating zero, 19 bytes in all, so 24
  // are enough.
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)));
  out += text;
}

}  // namespace

// A null pointer gives a bare null without quotes, which tells it apart from the text "null".
void append_quoted(std::string& out, const char* text, std::size_t limit) {
  if (text == nullptr) {
    out += "null";
    return;
  }
  out += '"';
  // Within quotes a backslash and a quote are escaped too, so that the text
  // reads back as a C string literal.
  const std::string_view all(text, strnlen(text, limit));
  std::size_t start = 0;
  // Each pass writes the run before the next backslash or quote through append_escaped, then that
  // character behind a backslash. For a"b the loop writes a and \", and the call after it writes
  // the remaining b.
  for (std::size_t at; (at = all.find_first_of("\\\"", start)) != std::string_view::npos; start = at + 1) {
    append_escaped(out, all.substr(start, at - start));
    out += '\\';
    out += all[at];
  }
  append_escaped(out, all.substr(start));
  out += '"';
}

Line::Line(std::string_view name) : text_(name) { text_ += '('; }

// Only arguments that are shown call this, so a skipped OUT buffer or list leaves no stray comma.
void Line::separate() {
  if (!first_) text_ += ", ";
  first_ = false;
}

void Line::arg(const Tagged<KindU8, std::uint8_t>& v) {
  separate();
  text_ += std::to_string(unsigned{v.value});
}
void Line::arg(const Tagged<KindU16, std::uint16_t>& v) {
  separate();
  text_ += std::to_string(v.value);
}
void Line::arg(const Tagged<KindS16, std::int16_t>& v) {
  separate();
  text_ += std::to_string(v.value);
}
void Line::arg(const Tagged<KindU32, std::uint32_t>& v) {
  separate();
  text_ += std::to_string(v.value);
}
void Line::arg(const Tagged<KindCAP, std::uint16_t>& v) {
  separate();
  text_ += std::to_string(v.value);
  // Kept for a text result, which is read no further than this; args() therefore has to run before
  // result().
  out_capacity_ = v.value;
}
void Line::arg(const Tagged<KindTEXT, const char*>& v) {
  separate();
  append_quoted(text_, v.value);
}
void Line::arg(const Tagged<KindPTR, void*>& v) {
  separate();
  append_pointer(text_, v.value);
}

void Line::arg(const Tagged<KindSTYLE, std::uint32_t>& v) {
  separate();
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(v.value));
  text_ += hex;
}

// The first filled value follows an arrow, later ones a comma. Setting filled_ also makes result()
// leave out the call's own return value.
void Line::start_filled() {
  text_ += filled_ ? ", " : " -> ";
  filled_ = true;
}

void Line::fill(const Tagged<KindPU16, std::uint16_t*>& v, std::uint32_t) {
  start_filled();
  text_ += v.value ? std::to_string(*v.value) : "null";
}

// Entries 3 and 7 with a count of 2 give " -> [3, 7]"; a null list gives "[]" whatever the count.
// The list must hold at least count entries.
void Line::fill(const Tagged<KindLIST, std::uint16_t*>& v, std::uint32_t count) {
  start_filled();
  text_ += '[';
  for (std::uint32_t i = 0; v.value != nullptr && i < count; ++i) {
    if (i > 0) text_ += ", ";
    text_ += std::to_string(v.value[i]);
  }
  text_ += ']';
}

void Line::put_result(KindU8, std::uint8_t value) { text_ += " -> " + std::to_string(unsigned{value}); }
void Line::put_result(KindU16, std::uint16_t value) { text_ += " -> " + std::to_string(value); }
void Line::put_result(KindS16, std::int16_t value) { text_ += " -> " + std::to_string(value); }
void Line::put_result(KindU32, std::uint32_t value) { text_ += " -> " + std::to_string(value); }

void Line::put_result(KindPTR, void* value) {
  text_ += " -> ";
  append_pointer(text_, value);
}

// Without a capacity argument the limit stays at SIZE_MAX, and the text must then end in a zero.
void Line::put_result(KindPSTR, char* value) {
  text_ += " -> ";
  append_quoted(text_, value, out_capacity_);
}

std::string message_box_line(const char* text, const char* caption, std::uint32_t type) {
  std::string line = "MessageBox(";
  append_quoted(line, text);
  line += ", ";
  append_quoted(line, caption);
  line += ", " + std::to_string(type) + ")";
  return line;
}

}  // namespace ventarw::trace
