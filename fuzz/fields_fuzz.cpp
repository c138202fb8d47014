// Fuzz target: the field extractor on arbitrary lines, field numbers and
// buffer capacities, and the DOS text line reader on arbitrary bytes and
// limits, checked against a plain model of the reading rules.
//
// Input: one byte picks the half (even: fields, odd: reader); the fields half
// takes a 16-bit capacity and a 16-bit field number, then the line; the
// reader half takes a 16-bit limit, then the file's bytes, and reads them
// line by line or, with the first byte's second bit set, through views: the
// runs of lines the reader gives where they lie, each followed by one view.
#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_input.h"
#include "platform/dos_text.h"
#include "plugin/questionnaire.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kLargestCapacity = 20000;  // past every buffer of the module
constexpr std::size_t kLargestLimit = 20000;
constexpr char kSentinel = '\x7f';

std::uint16_t read16(const std::uint8_t*& data, std::size_t& size) {
  std::uint16_t v = 0;
  for (int i = 0; i < 2 && size > 0; ++i, ++data, --size) v = static_cast<std::uint16_t>(v | *data << (8 * i));
  return v;
}

// The field goes into a heap block of exactly capacity + 1 bytes, so that a
// byte stored past it shows; the result must be a text within the capacity.
void fuzz_fields(const std::uint8_t* data, std::size_t size) {
  const std::size_t capacity = read16(data, size) % kLargestCapacity;
  const auto field = static_cast<std::int16_t>(read16(data, size));
  const std::string line(reinterpret_cast<const char*>(data), size);  // may hold zeros: the text ends there
  const auto temp = std::make_unique<char[]>(capacity + 1);
  std::memset(temp.get(), kSentinel, capacity + 1);
  fuzz_host::reset({}, "");
  Questionnaire q(fuzz_host::slot());
  q.cqparse(line.c_str(), temp.get(), field, capacity);
  if (line.c_str()[0] == '\0') {
    for (std::size_t i = 0; i <= capacity; ++i) FUZZ_CHECK(temp[i] == kSentinel);  // left untouched
    return;
  }
  FUZZ_CHECK(std::memchr(temp.get(), '\0', capacity + 1) != nullptr);
}

// The reading rules, one byte at a time: carriage returns dropped, Ctrl-Z or
// the end of the bytes ends the file for good, a line feed ends a line, and
// at most limit - 1 characters are stored.
class ModelReader {
 public:
  explicit ModelReader(std::string_view bytes) : bytes_(bytes) {}
  bool read_line(std::string& line, std::size_t limit) {
    if (limit == 0) return false;
    line.clear();
    bool got = false;
    while (line.size() < limit - 1 && !end_) {
      if (pos_ == bytes_.size()) {
        end_ = true;
        break;
      }
      const char c = bytes_[pos_++];
      if (c == '\r') continue;
      if (c == '\n') {
        got = true;
        break;
      }
      if (c == '\x1a') {
        end_ = true;
        break;
      }
      line += c;
      got = true;
    }
    return got || limit == 1;
  }
  bool at_end() const { return end_; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
  bool end_ = false;
};

// The model's line as a view gives it: up to its first zero byte.
std::string_view before_zero(const std::string& line) {
  return std::string_view(line.data(), std::strlen(line.c_str()));
}

// A run of views, each the model's next line and still whole when the run
// ends, then one view; false once the model has no more lines.
bool read_through_views(DosTextReader& reader, ModelReader& model, char* buffer, std::size_t limit) {
  std::vector<std::pair<std::string_view, std::string>> run;
  std::string expected;
  bool ended = false;
  reader.read_views(limit, [&](std::string_view line) {
    ended = !model.read_line(expected, limit);
    FUZZ_CHECK(!ended);
    run.emplace_back(line, expected);
    return true;
  });
  for (const auto& [line, want] : run) FUZZ_CHECK(line == want);  // a view of a run holds no zero
  FUZZ_CHECK(reader.at_end() == model.at_end());
  std::string_view line;
  const bool got = reader.read_view(buffer, limit, line);
  FUZZ_CHECK(got == model.read_line(expected, limit));
  FUZZ_CHECK(reader.at_end() == model.at_end());
  if (got) FUZZ_CHECK(line == before_zero(expected));
  return got && !ended;
}

void fuzz_reader(const std::uint8_t* data, std::size_t size, bool views) {
  const std::size_t limit = read16(data, size) % kLargestLimit;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::Scratch::instance().write("LINES.TXT", bytes);

  DosTextReader reader;
  FUZZ_CHECK(reader.open("C:\\LINES.TXT"));
  ModelReader model(bytes);
  const auto buffer = std::make_unique<char[]>(limit == 0 ? 1 : limit);  // exactly limit bytes
  std::string expected;
  // With a limit of 1 a read stores only the zero and takes nothing, as
  // fgets does; a few reads show that it still ends.
  const std::size_t reads = limit <= 1 ? 3 : size + 2;
  if (views && limit > 0) {
    for (std::size_t i = 0; i < reads; ++i)
      if (!read_through_views(reader, model, buffer.get(), limit)) break;
    FUZZ_CHECK(limit <= 1 || reader.at_end());
    return;
  }
  for (std::size_t i = 0; i < reads; ++i) {
    if (limit > 0) std::memset(buffer.get(), kSentinel, limit);
    const bool got = reader.read_line(buffer.get(), limit);
    FUZZ_CHECK(got == model.read_line(expected, limit));
    FUZZ_CHECK(reader.at_end() == model.at_end());
    if (got) {
      FUZZ_CHECK(std::memcmp(buffer.get(), expected.data(), expected.size()) == 0);
      FUZZ_CHECK(buffer[expected.size()] == '\0');
    } else {
      for (std::size_t k = 0; k < limit; ++k) FUZZ_CHECK(buffer[k] == kSentinel);  // left untouched
      break;
    }
  }
  FUZZ_CHECK(limit <= 1 || reader.at_end());  // every byte read within size + 2 lines
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if ((data[0] & 1u) == 0) {
    fuzz_fields(data + 1, size - 1);
    return 0;
  }
  const int before = fuzz::lowest_free_descriptor();
  fuzz_reader(data + 1, size - 1, (data[0] & 2u) != 0);
  FUZZ_CHECK(fuzz::lowest_free_descriptor() == before);
  return 0;
}
