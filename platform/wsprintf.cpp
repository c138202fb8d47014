// Stand-in for the Windows user library's wsprintf on systems that are not
// Windows: integers, characters and strings only, with the flags, width and
// precision Windows accepts, and the output cut at 1024 characters.
#include "platform/winapi.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t kMaxOutput = 1024;  // characters, the zero not counted

enum class Kind { Signed, Unsigned, Char, String };

// The conversions wsprintf knows. Columns: type letter, what the argument is,
// number base, whether hexadecimal digits are capitals.
constexpr struct Conversion {
  char type;
  Kind kind;
  unsigned base;
  bool capitals;
} kConversions[] = {
    {'d', Kind::Signed, 10, false},   {'i', Kind::Signed, 10, false},  {'u', Kind::Unsigned, 10, false},
    {'x', Kind::Unsigned, 16, false}, {'X', Kind::Unsigned, 16, true}, {'c', Kind::Char, 0, false},
    {'s', Kind::String, 0, false},
};

const Conversion* find_conversion(char type) {
  for (const auto& row : kConversions)
    if (row.type == type) return &row;
  return nullptr;
}

// Output that silently stops at the limit, as wsprintf's does.
class Output {
 public:
  explicit Output(char* dest) : dest_(dest) {}
  void put(char c, std::size_t count = 1) {
    for (; count > 0 && used_ < kMaxOutput; --count) dest_[used_++] = c;
  }
  void put(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length && used_ < kMaxOutput; ++i) dest_[used_++] = text[i];
  }
  int finish() {
    dest_[used_] = '\0';
    return static_cast<int>(used_);
  }

 private:
  char* dest_;
  std::size_t used_ = 0;
};

struct Directive {
  bool left = false;    // '-': pad on the right
  bool prefix = false;  // '#': 0x before hexadecimal
  bool zeros = false;   // '0': pad numbers with zeros
  std::size_t width = 0;
  std::size_t precision = 0;
  bool has_precision = false;
  char size = 0;  // 'l' (32-bit, as a Windows long) or 'h' (16-bit)
};

// Pads a piece to the width: blanks on the left or right, or zeros after any
// sign or prefix (`head` characters of the piece) for a number.
void put_padded(Output& out, const Directive& directive, const char* piece, std::size_t length, std::size_t head,
                bool number) {
  const std::size_t pad = directive.width > length ? directive.width - length : 0;
  if (directive.left) {
    out.put(piece, length);
    out.put(' ', pad);
  } else if (directive.zeros && number) {
    out.put(piece, head);
    out.put('0', pad);
    out.put(piece + head, length - head);
  } else {
    out.put(' ', pad);
    out.put(piece, length);
  }
}

void put_number(Output& out, const Directive& directive, const Conversion& conv, std::uint32_t magnitude,
                bool negative) {
  char digits[16];
  std::size_t count = 0;
  const char* const alphabet = conv.capitals ? "0123456789ABCDEF" : "0123456789abcdef";
  do {
    digits[count++] = alphabet[magnitude % conv.base];
    magnitude /= conv.base;
  } while (magnitude != 0);

  char piece[48];
  std::size_t length = 0;
  if (negative) piece[length++] = '-';
  if (directive.prefix && conv.base == 16) {
    piece[length++] = '0';
    piece[length++] = conv.capitals ? 'X' : 'x';
  }
  const std::size_t head = length;
  const std::size_t wanted = directive.has_precision && directive.precision > count ? directive.precision : count;
  for (std::size_t i = count; i < wanted && length < sizeof piece - count; ++i) piece[length++] = '0';
  while (count > 0) piece[length++] = digits[--count];
  put_padded(out, directive, piece, length, head, true);
}

// The flags that may follow the percent sign. Columns: flag character, the
// switch of Directive it turns on.
constexpr struct {
  char flag;
  bool Directive::*member;
} kFlags[] = {
    {'-', &Directive::left},
    {'#', &Directive::prefix},
    {'0', &Directive::zeros},
};

bool Directive::*find_flag(char c) {
  for (const auto& row : kFlags)
    if (row.flag == c) return row.member;
  return nullptr;
}

std::size_t read_count(const char*& p) {
  std::size_t n = 0;
  while (*p >= '0' && *p <= '9') {
    if (n < kMaxOutput) n = n * 10 + static_cast<std::size_t>(*p - '0');
    ++p;
  }
  return n;
}

}  // namespace

extern "C" int wsprintfA(LPSTR dest, LPCSTR format, ...) {
  if (dest == nullptr) return 0;
  Output out(dest);
  if (format == nullptr) return out.finish();
  va_list args;
  va_start(args, format);
  for (const char* p = format; *p != '\0';) {
    if (*p != '%') {
      out.put(*p++);
      continue;
    }
    ++p;
    Directive directive;
    while (bool Directive::*flag = find_flag(*p)) {
      directive.*flag = true;
      ++p;
    }
    directive.width = read_count(p);
    if (*p == '.') {
      ++p;
      directive.has_precision = true;
      directive.precision = read_count(p);
    }
    if (*p == 'l' || *p == 'h') directive.size = *p++;
    if (*p == '\0') break;
    const Conversion* conv = find_conversion(*p);
    if (conv == nullptr) {
      out.put(*p++);  // "%%" and any letter wsprintf does not know stand for themselves
      continue;
    }
    ++p;
    switch (conv->kind) {
      case Kind::Signed: {
        // A Windows long is 32 bits: callers pass std::int32_t for %ld.
        std::int32_t value = va_arg(args, std::int32_t);
        if (directive.size == 'h') value = static_cast<std::int16_t>(value);
        const bool negative = value < 0;
        const std::uint32_t magnitude =
            negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
        put_number(out, directive, *conv, magnitude, negative);
        break;
      }
      case Kind::Unsigned: {
        std::uint32_t value = va_arg(args, std::uint32_t);
        if (directive.size == 'h') value = static_cast<std::uint16_t>(value);
        put_number(out, directive, *conv, value, false);
        break;
      }
      case Kind::Char: {
        const char c = static_cast<char>(va_arg(args, int));
        put_padded(out, directive, &c, 1, 0, false);
        break;
      }
      case Kind::String: {
        const char* text = va_arg(args, const char*);
        if (text == nullptr) text = "(null)";
        std::size_t length = 0;
        const std::size_t most = directive.has_precision ? directive.precision : kMaxOutput;
        while (length < most && text[length] != '\0') ++length;
        put_padded(out, directive, text, length, 0, false);
        break;
      }
    }
  }
  va_end(args);
  return out.finish();
}
