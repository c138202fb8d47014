// DosTextReader's chunked scan against a reader that takes one byte at a time
// by the rules of a DOS text-mode fgets/feof, call by call: the result, every
// byte of the buffer and the end flag, at each chunk boundary and limit.
#include "platform/dos_path.h"
#include "platform/dos_text.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kChunk = DosTextReader::kChunkSize;

// The rules byte by byte over the whole file: carriage returns dropped and
// uncounted, a line feed consumed only when it fits, Ctrl-Z ends the file and
// sets the end flag, as does a read that finds no byte left; once set, the end
// flag is sticky and nothing more is read.
class ByteReader {
 public:
  explicit ByteReader(const std::string& bytes) : bytes_(bytes) {}

  bool read_line(char* buffer, std::size_t limit) {
    if (limit == 0) return false;
    const std::size_t room = limit - 1;
    std::string line;
    bool got = false;
    while (line.size() < room) {
      if (end_) break;
      if (at_ == bytes_.size()) {
        end_ = true;
        break;
      }
      const char c = bytes_[at_++];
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
    if (!got && room > 0) return false;
    std::memcpy(buffer, line.data(), line.size());
    buffer[line.size()] = '\0';
    return true;
  }
  bool at_end() const { return end_; }

 private:
  const std::string& bytes_;
  std::size_t at_ = 0;
  bool end_ = false;
};

// A byte placed at an offset from the end of a chunk (negative: before it).
struct Placed {
  std::size_t chunk;  // which chunk boundary: 1 is the end of the first chunk
  long offset;
  std::string bytes;
};

struct ChunkCase {
  const char* id;
  std::size_t size;
  std::string alphabet;  // drawn from at random, evenly; empty: letters and a line feed per ~700
  std::vector<Placed> placed;
};

const std::string kLetters = "abcdefghijklmnopqrstuvwxyz";
// Letters with a line feed about every 700 bytes, so that lines straddle chunks.
const std::string kLongLines = kLetters + kLetters + kLetters + kLetters + kLetters + kLetters + "\n";

const std::vector<ChunkCase> kChunkCases = {
    {"dense_specials", 3000, std::string("ab\r\n\n\r\0\xff", 8), {}},
    {"dense_specials_over_chunks", 2 * kChunk + 300, std::string("ab\r\n\r\0\xe9", 7), {}},
    {"lines_straddle_chunks", 3 * kChunk + 17, "", {}},
    {"cr_last_byte_of_chunk", 2 * kChunk + 40, "", {{1, -1, "\r"}, {1, 0, "\n"}, {2, -1, "\r"}}},
    {"crlf_split_by_chunk", 2 * kChunk + 40, "", {{1, -1, "\r"}, {1, 0, "\n"}, {2, -2, "\r\r"}, {2, 0, "\r\n"}}},
    {"lf_last_byte_of_chunk", 2 * kChunk + 40, "", {{1, -1, "\n"}, {2, -1, "\n"}}},
    {"lf_first_byte_of_chunk", 2 * kChunk + 40, "", {{1, 0, "\n"}, {2, 0, "\n"}}},
    {"crs_across_boundary", 2 * kChunk + 40, "", {{1, -600, std::string(1200, '\r')}}},
    {"ctrl_z_last_byte_of_chunk", 2 * kChunk + 40, "", {{1, -1, "\x1a"}}},
    {"ctrl_z_first_byte_of_chunk", 2 * kChunk + 40, "", {{1, 0, "\x1a"}}},
    {"ctrl_z_after_cr_at_boundary", 2 * kChunk + 40, "", {{1, -1, "\r\x1a"}}},
    {"zeros_kept", kChunk + 999, std::string("ab\0\0\0\r\n", 7), {}},
    {"file_of_one_chunk_no_lf", kChunk, "abc", {}},
    {"file_of_one_chunk_lf_last", kChunk, "abc", {{1, -1, "\n"}}},
    {"file_of_two_chunks_cr_last", 2 * kChunk, "abc\n", {{2, -1, "\r"}}},
    {"one_long_line", 3 * kChunk + 5, "abc\r", {}},
};

void PrintTo(const ChunkCase& row, std::ostream* out) { *out << row.id; }

std::string bytes_of(const ChunkCase& row, unsigned seed) {
  std::mt19937 random(seed);
  const std::string& alphabet = row.alphabet.empty() ? kLongLines : row.alphabet;
  std::string bytes(row.size, ' ');
  for (char& c : bytes) c = alphabet[random() % alphabet.size()];
  for (const Placed& p : row.placed) {
    const auto at = static_cast<std::size_t>(static_cast<long>(p.chunk * kChunk) + p.offset);
    bytes.replace(at, p.bytes.size(), p.bytes);
  }
  bytes.resize(row.size);
  return bytes;
}

// How expect_same reads: read_line on every call, read_view on every call,
// the two in turn, or a run of read_views (cut short now and then) before
// each read_view.
enum class Reads { Lines, Views, Mixed, Runs };

// Reads the file with both readers, one limit per call from limits in turn,
// and stops at the first difference. A view must give the model's line (up
// to its first zero) and leave the buffer as it was when it points past it.
void expect_same(const std::string& bytes, const std::vector<std::size_t>& limits, const std::string& what,
                 Reads reads = Reads::Lines) {
  TempFolder folder;
  folder.write("input.txt", bytes);
  dos_map_drive('T', folder.path().string());
  DosTextReader reader;
  ASSERT_TRUE(reader.open("T:\\input.txt"));
  ByteReader model(bytes);
  std::size_t most = 0;
  for (std::size_t limit : limits) most = std::max(most, limit);
  std::vector<char> got(most + 1), want(most + 1);
  // A limit of 1 never advances, so the calls are counted, not run to the end.
  const std::size_t calls = bytes.size() + 8;
  for (std::size_t call = 0; call < calls; ++call) {
    const std::size_t limit = limits[call % limits.size()];
    // One byte past the limit shows a write beyond it.
    std::fill(got.begin(), got.begin() + limit + 1, '#');
    std::fill(want.begin(), want.begin() + limit + 1, '#');
    const bool view = reads == Reads::Views || reads == Reads::Runs || (reads == Reads::Mixed && call % 2 == 1);
    if (reads == Reads::Runs) {
      // Every line of the run is the model's next one, and each stays as it
      // was until the run ends: no line of a run is a copy or refilled away.
      const std::size_t most_lines = call % 4 == 3 ? 1 + call % 7 : SIZE_MAX;
      std::vector<std::pair<std::string_view, std::string>> given;
      const bool whole = reader.read_views(limit, [&](std::string_view run_line) {
        const bool more = model.read_line(want.data(), limit);
        given.emplace_back(run_line, more ? std::string(want.data()) : std::string("(the model's end)"));
        if (!more) return false;
        const char after = run_line.data()[run_line.size()];
        given.back().second += after == '\r' || after == '\n' ? "" : " (not a line's end after it)";
        return given.size() < most_lines;
      });
      for (std::size_t k = 0; k < given.size(); ++k)
        ASSERT_EQ(std::string(given[k].first), given[k].second)
            << what << ", line " << k << " of the run at call " << call << ", limit " << limit;
      ASSERT_EQ(whole, given.size() < most_lines) << what << ", call " << call;
      ASSERT_EQ(reader.at_end(), model.at_end()) << what << ", after the run at call " << call;
    }
    std::string_view line;
    const bool got_line = view ? reader.read_view(got.data(), limit, line) : reader.read_line(got.data(), limit);
    const bool want_line = model.read_line(want.data(), limit);
    ASSERT_EQ(got_line, want_line) << what << ", call " << call << ", limit " << limit;
    if (!view) {
      ASSERT_EQ(std::string(got.data(), limit + 1), std::string(want.data(), limit + 1))
          << what << ", call " << call << ", limit " << limit;
    } else if (got_line) {
      ASSERT_EQ(line, std::string_view(want.data())) << what << ", view at call " << call << ", limit " << limit;
      const char after = line.data()[line.size()];  // readable, and a line's end
      ASSERT_TRUE(after == '\0' || after == '\r' || after == '\n') << what << ", call " << call;
      if (line.data() != got.data()) {
        ASSERT_EQ(std::string(got.data(), limit + 1), std::string(limit + 1, '#')) << what << ", call " << call;
      }
    }
    ASSERT_EQ(reader.at_end(), model.at_end()) << what << ", call " << call << ", limit " << limit;
    if (!want_line && model.at_end()) break;
  }
  if (model.at_end()) {
    EXPECT_FALSE(reader.read_line(got.data(), most)) << what << ": the end is sticky";
  }
}

class ChunkCases : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(ChunkCases, AgreesWithTheByteReaderAtEveryLimit) {
  const ChunkCase& row = GetParam();
  for (const unsigned seed : {1u, 2u}) {
    const std::string bytes = bytes_of(row, seed);
    const std::size_t limits[] = {2, 3, 17, 499, 500, 501, 4096, kChunk - 1, kChunk, kChunk + 1, 70000};
    for (const std::size_t limit : limits)
      expect_same(bytes, {limit}, "seed " + std::to_string(seed) + ", limit " + std::to_string(limit));
    // Limits changing from call to call, 1 among them (a call that stores just the zero).
    expect_same(bytes, {500, 1, 2, 499, 3, 70000, 1, 17, 65536, 501},
                "seed " + std::to_string(seed) + ", mixed limits");
    // The same through views, alone, between ordinary reads and in runs.
    for (const Reads reads : {Reads::Views, Reads::Mixed, Reads::Runs}) {
      const std::string how = reads == Reads::Views ? ", views" : reads == Reads::Mixed ? ", mixed reads" : ", runs";
      for (const std::size_t limit : {std::size_t{2}, std::size_t{17}, std::size_t{499}, std::size_t{500}, kChunk + 1})
        expect_same(bytes, {limit}, "seed " + std::to_string(seed) + how + ", limit " + std::to_string(limit), reads);
      expect_same(bytes, {500, 1, 2, 499, 3, 70000, 1, 17, 65536, 501}, "seed " + std::to_string(seed) + how, reads);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Platform, ChunkCases, ::testing::ValuesIn(kChunkCases),
                         [](const auto& row) { return std::string(row.param.id); });

// Every limit from 1 to past the longest line, over a small file dense with
// carriage returns, line feeds, zeros and a Ctrl-Z near its end.
TEST(DosTextChunk, AgreesWithTheByteReaderForEveryLimitOfASmallFile) {
  std::mt19937 random(11);
  const std::string alphabet("abc\r\n\r\0x", 8);
  std::string bytes;
  for (int i = 0; i < 1500; ++i) bytes += alphabet[random() % alphabet.size()];
  bytes += std::string(
      "\x1a"
      "past the end\n");
  for (std::size_t limit = 1; limit <= 600; ++limit) {
    expect_same(bytes, {limit}, "limit " + std::to_string(limit));
    expect_same(bytes, {limit}, "views, limit " + std::to_string(limit), Reads::Views);
    expect_same(bytes, {limit}, "runs, limit " + std::to_string(limit), Reads::Runs);
  }
}

// Line ends, carriage returns and zeros at every place around the 64-byte
// steps the chunk is marked in: a CR LF split by a step, a lone carriage
// return last before a step, a line running over several steps.
TEST(DosTextChunk, AgreesWithTheByteReaderAroundEveryMarkStep) {
  const std::string pieces[] = {
      "\r\n", "\n", "\r\r\n", std::string("x\0y\n", 4), "\rz\n", std::string(130, 'w') + "\n"};
  for (std::size_t lead = 0; lead < 140; ++lead) {
    std::string bytes;
    for (const std::string& piece : pieces) bytes += std::string(lead, 'a') + piece;
    const std::string what = "lead " + std::to_string(lead);
    expect_same(bytes, {500}, what + ", views", Reads::Views);
    expect_same(bytes, {500, 2, 70, 65}, what + ", mixed reads", Reads::Mixed);
    expect_same(bytes, {lead + 1, lead + 2, lead + 3}, what + ", views at the line's length", Reads::Views);
    expect_same(bytes, {500, lead + 1, lead + 2}, what + ", runs", Reads::Runs);
  }
}

// A file read again from its start gives the same lines, the end flag
// cleared; a view there is as good as one of the first pass.
TEST(DosTextChunk, RewindReadsTheFileAgain) {
  TempFolder folder;
  folder.write("input.txt", std::string("one\r\ntwo\r\n\x1athree"));
  dos_map_drive('T', folder.path().string());
  DosTextReader reader;
  ASSERT_TRUE(reader.open("T:\\input.txt"));
  char buffer[16];
  for (int pass = 0; pass < 2; ++pass) {
    std::string_view line;
    ASSERT_TRUE(reader.read_view(buffer, sizeof buffer, line));
    EXPECT_EQ(line, "one") << "pass " << pass;
    ASSERT_TRUE(reader.read_view(buffer, sizeof buffer, line));
    EXPECT_EQ(line, "two") << "pass " << pass;
    EXPECT_FALSE(reader.read_view(buffer, sizeof buffer, line)) << "pass " << pass;
    EXPECT_TRUE(reader.at_end());
    ASSERT_TRUE(reader.rewind());
    EXPECT_FALSE(reader.at_end());
  }
}

}  // namespace
