// The plain C floor reads exactly what our DOS text reader reads, line for
// line and byte for byte, over the texts where the two ways of reading could
// part: carriage returns alone or split from their line feed by a block's
// end, Ctrl-Z, zeros, lines at and past the line limit, a missing last line
// feed. And the generated workloads pass the benchmark's own set-up checks,
// write() calls with EL's flushes included.
#include "bench/engine/c_floor.h"
#include "bench/engine/floors.h"
#include "bench/engine/scratch.h"
#include "bench/engine/workloads.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBlock = 65536;

// Lines of `length` characters and CR LF each, filling `bytes` bytes, so that
// what follows starts at that offset.
std::string filler(std::size_t bytes, std::size_t length) {
  std::string text;
  while (text.size() + length + 2 <= bytes) text += std::string(length, 'f') + "\r\n";
  text += std::string(bytes - text.size() - 1, 'g') + "\n";
  return text;
}

struct TextCase {
  const char* id;
  std::string text;
};

std::vector<TextCase> texts() {
  return {
      {"empty", ""},
      {"crlf", "A,B,C\r\nD\r\n"},
      {"lone_lf", "A,B\nC,D\n"},
      {"cr_inside", "A\r,B\r\nC\r\rD\r\n"},
      {"cr_inside_quotes", "\"a\rb\",c\r\n"},
      {"no_last_line_feed", "A,B\r\nC,D"},
      {"only_returns_at_end", "A\r\n\r\r"},
      {"empty_lines", "\n\r\n\n"},
      {"ctrl_z_between_lines",
       "A,B\r\n\x1a"
       "C,D\r\n"},
      {"ctrl_z_in_line",
       "A,B\x1a"
       "C\r\n"},
      {"zero_in_line", std::string("A,\0B,C\r\nD\r\n", 11)},
      {"quoted_comma", "\"a,b\"x,c\r\n\"open,d\r\n"},
      {"trailing_comma", "A,B,\r\n,\r\n"},
      {"line_498", std::string(498, 'x') + "\r\n"},
      {"line_499", std::string(499, 'x') + "\r\nA\r\n"},
      {"line_998", std::string(998, 'x') + "\n"},
      {"line_1200_no_feed", std::string(1200, 'x')},
      {"long_with_returns",
       [] {
         std::string s;
         for (int i = 0; i < 600; ++i) s += "x\r";
         return s + "\n";
       }()},
      {"crlf_across_blocks", filler(kBlock - 1, 37) + "A,B\r\nC\r\n"},
      {"return_at_block_end", filler(kBlock - 3, 41) + "A\r\r\nB\r\n"},
      {"line_across_blocks", filler(kBlock - 100, 23) + std::string(300, 'y') + ",Z\r\nE\r\n"},
      {"long_line_across_blocks", filler(kBlock - 200, 50) + std::string(2000, 'z') + "\r\nF\r\n"},
      {"several_blocks", filler(3 * kBlock + 17, 60) + "LAST"},
  };
}

std::string counts(const FloorCount& c) {
  return "lines " + std::to_string(c.lines) + ", bytes " + std::to_string(c.bytes_read) + ", lists " +
         std::to_string(c.list_reads) + ", written " + std::to_string(c.bytes_written) + ", line ends " +
         std::to_string(c.line_ends);
}

class FloorTest : public ::testing::Test {
 protected:
  Scratch scratch_;
  std::string drive_c() const { return scratch_.path().string(); }
};

// Each text as a dialog script, and as the list file of the dialog script's
// list commands.
TEST_F(FloorTest, ProcessFloorsReadTheSameLinesAndBytes) {
  for (const TextCase& t : texts()) {
    scratch_.write("T.DLG", t.text);
    scratch_.write("LISTS/T.LST", t.text);
    scratch_.write("L.DLG", "LB,1,2,3,4,5,C:\\LISTS\\T.LST\r\nCL,1,2,3,4,5,LISTS\\T.LST\r\nLM,1,2,3,4,5\r\n");
    for (const char* script : {"C:\\T.DLG", "C:\\L.DLG"}) {
      FloorCount ours, plain;
      const std::uint64_t sum = process_floor(script, &ours);
      const std::uint64_t c_sum = c_process_floor(drive_c(), script, &plain);
      EXPECT_TRUE(same_input(ours, plain) && sum == c_sum)
          << t.id << " " << script << ": ours " << counts(ours) << " sum " << sum << "; plain C " << counts(plain)
          << " sum " << c_sum;
    }
  }
}

// Each text inside a result script between EL lines, and as the list file of
// its LB line; both floors write the plan's bytes and nothing else.
TEST_F(FloorTest, DialogFloorsReadAndWriteTheSame) {
  const AnswerPlan plan = answer_plan("Ann;Oslo\r\n\r\nDaily\r\nrest without a line end");
  for (const TextCase& t : texts()) {
    scratch_.write("LISTS/T.LST", t.text);
    scratch_.write("T.RES",
                   "ANSWERS,T,C:\\OUT\\T.TXT\r\nEL,2\r\nLB,1,C:\\LISTS\\T.LST\r\n" + t.text + "\r\nEL,1\r\nEL,4\r\n");
    scratch_.write("OUT/T.TXT", "");
    for (const bool flushes : {false, true}) {
      FloorCount ours, plain;
      const std::uint64_t sum = dialog_floor("C:\\T.RES", plan, flushes, &ours);
      const std::string after_ours = scratch_.read("OUT/T.TXT");
      const std::uint64_t c_sum = c_dialog_floor(drive_c(), "C:\\T.RES", plan, flushes, &plain);
      const std::string after_both = scratch_.read("OUT/T.TXT");
      EXPECT_TRUE(same_input(ours, plain) && sum == c_sum && ours.bytes_written == plain.bytes_written &&
                  ours.line_ends == plain.line_ends)
          << t.id << ": ours " << counts(ours) << " sum " << sum << "; plain C " << counts(plain) << " sum " << c_sum;
      EXPECT_EQ(after_ours, plan.bytes) << t.id;
      EXPECT_EQ(after_both, plan.bytes + plan.bytes) << t.id;
      scratch_.write("OUT/T.TXT", "");
    }
  }
}

TEST(AnswerPlanTest, EveryCrLfIsALineEnd) {
  // Columns: id, bytes, offsets just past each CR LF.
  const struct {
    const char* id;
    std::string bytes;
    std::vector<std::size_t> ends;
  } cases[] = {
      {"none", "abc", {}},
      {"one", "ab\r\ncd", {4}},
      {"adjacent", "\r\n\r\n", {2, 4}},
      {"lone_cr_and_lf", "a\rb\nc\r\n", {7}},
  };
  for (const auto& c : cases) EXPECT_EQ(answer_plan(c.bytes).line_ends, c.ends) << c.id;
}

// make_workloads throws when a floor reads other input than the other, writes
// other answers than the engine, or makes other write() calls with EL's
// flushes than the engine does.
TEST(WorkloadTest, FloorsAndEngineAgreeOverEveryWorkload) {
  const Scratch scratch;
  std::vector<Workload> workloads;
  ASSERT_NO_THROW(workloads = make_workloads(scratch));
  for (const Workload& w : workloads) {
    if (w.result_script.empty()) continue;
    EXPECT_EQ(w.answer_bytes, w.answers_plan.bytes.size()) << w.name;
    if (w.name == "mix/10000") {
      EXPECT_GT(w.answers_plan.line_ends.size(), 1000u) << w.name;
      // One write() per line end at least, where the system counts them for us.
      if (std::ifstream("/proc/self/io")) {
        EXPECT_GE(w.answer_writes, w.answers_plan.line_ends.size()) << "write() calls of " << w.name;
      }
    }
  }
}

}  // namespace
