// CodePage's conversions on Linux, through the C library's iconv: glibc's
// converters are well kept and hold every code page of the table, so the
// host carries no character tables of its own. Each thread keeps the
// converters it opened: iconv_t is not to be shared between threads, and
// opening one per call takes the C library's global converter lock, which
// every page built on every HTTP thread would otherwise queue on.
#include "emulator/core/code_page_convert.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace ventarw::code_page_convert {

namespace {

class Converter {
 public:
  Converter(const char* to, const char* from) : to_(to), from_(from), handle_(iconv_open(to, from)) {
    if (handle_ == reinterpret_cast<iconv_t>(-1))
      throw CodePageError(std::string("the C library has no converter from ") + from + " to " + to);
  }
  ~Converter() { iconv_close(handle_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool is(const char* to, const char* from) const { return std::strcmp(to_, to) == 0 && std::strcmp(from_, from) == 0; }

  // Converts all of `in`, or up to the first sequence it does not take.
  bool run(std::string_view in, std::string& out, std::size_t& bad, std::size_t growth) {
    // Back to the initial state: a refused text before may have left it mid-sequence.
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    out.assign(in.size() * growth + 4, '\0');
    char* in_at = const_cast<char*>(in.data());
    std::size_t in_left = in.size();
    char* out_at = out.data();
    std::size_t out_left = out.size();
    const std::size_t result = iconv(handle_, &in_at, &in_left, &out_at, &out_left);
    out.resize(out.size() - out_left);
    if (result != static_cast<std::size_t>(-1)) return true;
    // EILSEQ: a byte or character the other side lacks; EINVAL: a sequence
    // cut at the end. The room given makes E2BIG impossible.
    bad = in.size() - in_left;
    return false;
  }

 private:
  const char* to_;
  const char* from_;
  iconv_t handle_;
};

// This thread's converters, opened on first use and closed when it ends;
// a board uses one or two code pages, so a short list is looked through.
Converter& converter(const char* to, const char* from) {
  thread_local std::vector<std::unique_ptr<Converter>> kept;
  for (const std::unique_ptr<Converter>& c : kept)
    if (c->is(to, from)) return *c;
  kept.push_back(std::make_unique<Converter>(to, from));
  return *kept.back();
}

}  // namespace

bool decode(const CodePageRow& row, std::string_view bytes, std::string& utf8, std::size_t& bad) {
  return converter("UTF-8", row.converter).run(bytes, utf8, bad, 3);  // a single byte is at most three bytes of UTF-8
}

bool encode(const CodePageRow& row, std::string_view utf8, std::string& bytes, std::size_t& bad) {
  return converter(row.converter, "UTF-8").run(utf8, bytes, bad, 1);
}

}  // namespace ventarw::code_page_convert
