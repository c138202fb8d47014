// The goals table says "yes" only within a goal, "**no**" past it, and "not
// measured" where the run has no figure; the host's single figures are read
// from whatever lines of one name and one number its file holds.
#include "goals.h"
#include "host_page.h"
#include "results.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One time per round. Position matters: the engine's first entry is compared with the floor's
// first, and so on.
Timing rounds(std::vector<double> ns) {
  Timing t;
  t.ns = std::move(ns);
  t.lines = 10000;
  return t;
}

// Connections are always "fresh", the kind the goals look up. With a wall of 1, `done` can be read
// directly as the rate per second.
HostStage stage(const char* what, unsigned concurrency, double done, double wall, double p50) {
  HostStage s;
  s.what = what;
  s.connections = "fresh";
  s.concurrency = concurrency;
  s.done = done;
  s.wall = wall;
  s.p50_ms = p50;
  return s;
}

// Matches the start of the measure only, and the first match wins, so the given text must be long
// enough to tell rows apart. The result points into `all` and is valid only as long as that
// vector.
const Goal* find_goal(const std::vector<Goal>& all, const std::string& start) {
  for (const Goal& g : all)
    if (g.measure.rfind(start, 0) == 0) return &g;
  return nullptr;
}

std::string verdict(const Goal* g) {
  // A text no case expects, so a reworded measure fails the test instead of passing as unmeasured.
  if (g == nullptr) return "missing row";
  return !g->met ? "not measured" : *g->met ? "yes" : "no";
}

TEST(GoalsTest, EachGoalIsMetOnlyWithinIt) {
  // Columns: id, what the run holds, the row, its verdict.
  // clang-format off
  const struct {
    // Printed when the case fails, since all cases run inside one test.
    const char* id;
    // Sets only what its case needs; the other goals stay unmeasured and are not looked at.
    std::function<void(Results&)> fill;
    const char* row;
    const char* verdict;
  } cases[] = {
      {"engine_within", [](Results& r) {
         // Round ratios 1.5, 1.4 and 1.6: the median is exactly the limit, and one round past it
         // does no harm.
         r.timings["process/engine/mix/10000"] = rounds({150, 140, 160});
         r.timings["process/cfloor/mix/10000"] = rounds({100, 100, 100});
       }, "Process, every command", "yes"},
      {"engine_median_past", [](Results& r) {
         // Round ratios 1.4, 1.6 and 1.7: the median of 1.6 misses the goal although one round is
         // within it.
         r.timings["process/engine/nolists/10000"] = rounds({140, 160, 170});
         r.timings["process/cfloor/nolists/10000"] = rounds({100, 100, 100});
       }, "Process, without list", "no"},
      {"dialog_against_the_floor_with_flushes", [](Results& r) {
         // 200/150 is about 1.33 and passes, while 200/100 against the plain floor would be 2 and
         // fail. A "yes" therefore shows that cfloor_el was the one used.
         r.timings["dialog/engine/mix/10000"] = rounds({200, 200, 200});
         r.timings["dialog/cfloor/mix/10000"] = rounds({100, 100, 100});
         r.timings["dialog/cfloor_el/mix/10000"] = rounds({150, 150, 150});
       }, "Dialog, every command", "yes"},
      {"engine_without_floor", [](Results& r) { r.timings["dialog/engine/nolists/10000"] = rounds({1}); },
       "Dialog, without list", "not measured"},
      {"static_within", [](Results& r) {
         // Exactly 3x, the last value that passes.
         r.host.stages = {stage("questionnaire", 64, 100, 1, 5), stage("static", 64, 300, 1, 1)};
       }, "a whole questionnaire", "yes"},
      {"static_past", [](Results& r) {
         // 3.01x, just past the limit, which would be lost if the ratio were rounded to the one
         // decimal shown.
         r.host.stages = {stage("questionnaire", 64, 100, 1, 5), stage("static", 64, 301, 1, 1)};
       }, "a whole questionnaire", "no"},
      {"load_met", [](Results& r) { r.host.stages = {stage("questionnaire", 256, 1800, 1, 199)}; }, "256 callers", "yes"},
      {"load_slow_p50", [](Results& r) { r.host.stages = {stage("questionnaire", 256, 1800, 1, 200)}; }, "256 callers", "no"},
      {"load_below_rate", [](Results& r) { r.host.stages = {stage("questionnaire", 256, 1791, 1, 100)}; }, "256 callers", "no"},
      {"slot_at_goal", [](Results& r) { r.host.figures["slots_host_per_slot_kib"] = 6.5; }, "resident memory", "yes"},
      {"slot_past", [](Results& r) { r.host.figures["slots_host_per_slot_kib"] = 6.6; }, "resident memory", "no"},
      {"slot_lists_only", [](Results& r) { r.host.figures["slots_lists_per_slot_kib"] = 1; }, "resident memory", "not measured"},
      {"slots_within", [](Results& r) { r.host.figures["slots_10000_host_mib"] = 63; }, "10,000 slots", "yes"},
      {"slots_past", [](Results& r) { r.host.figures["slots_10000_host_mib"] = 65; }, "10,000 slots", "no"},
      {"open_close_flat", [](Results& r) {
         // The larger of 1.2 and 1.9 is within 2 x 1.
         r.host.figures = {{"open_close_ms_10", 1}, {"open_close_ms_1000", 1.2}, {"open_close_ms_10000", 1.9}};
       }, "opening and closing", "yes"},
      {"open_close_grows", [](Results& r) {
         // Only the figure at 1,000 slots is past the limit, which shows that it counts too.
         r.host.figures = {{"open_close_ms_10", 1}, {"open_close_ms_1000", 3}, {"open_close_ms_10000", 1}};
       }, "opening and closing", "no"},
      {"open_close_part_missing", [](Results& r) {
         // Both ends are there and flat, but the middle one is missing, and that alone withholds
         // the verdict.
         r.host.figures = {{"open_close_ms_10", 1}, {"open_close_ms_10000", 1}};
       }, "opening and closing", "not measured"},
      {"door_within", [](Results& r) { r.door = {{"door_ms", 6}, {"floor_ms", 2}}; }, "`ventarw door`", "yes"},
      {"door_past_the_c_program", [](Results& r) { r.door = {{"door_ms", 7}, {"floor_ms", 2}}; }, "`ventarw door`", "no"},
      {"door_past_20_ms", [](Results& r) { r.door = {{"door_ms", 21}, {"floor_ms", 10}}; }, "`ventarw door`", "no"},
      {"door_alone", [](Results& r) { r.door = {{"door_ms", 6}}; }, "`ventarw door`", "not measured"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // A new Results for each case, so no figure carries over from the one before.
    Results r;
    c.fill(r);
    // The vector from goals is a temporary. It outlives the pointer's use here because verdict
    // builds its own string within the same expression.
    EXPECT_EQ(verdict(find_goal(goals(r), c.row)), c.verdict) << c.id;
  }
}

TEST(GoalsTest, OnlyAGoalPastItSaysWhatBoundsIt) {
  // The two sides of the 3x limit at 100 questionnaires per second.
  for (const double static_visits : {300.0, 301.0}) {
    Results r;
    r.host.stages = {stage("questionnaire", 64, 100, 1, 5), stage("static", 64, static_visits, 1, 1)};
    std::ostringstream table;
    goals_table(table, r);
    // Compares two truth values, so the note must appear when the goal is missed and must be
    // absent when it is met. The other goals have no data here and add no notes.
    EXPECT_EQ(table.str().find("scaling.md#what-bounds-one-process") != std::string::npos, static_visits > 300)
        << static_visits;
  }
}

TEST(GoalsTest, AnEmptyRunHasEveryRowUnmeasured) {
  const std::vector<Goal> all = goals(Results{});
  // Four engine rows and six host rows; adding a goal means raising this number.
  ASSERT_EQ(all.size(), 10u);
  for (const Goal& g : all) {
    EXPECT_FALSE(g.met.has_value()) << g.measure;
    EXPECT_EQ(g.figure, "not measured") << g.measure;
  }
}

TEST(HostFiguresTest, SingleFiguresAreReadByName) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "bench_report_figures_test.tsv";
  // The stream is a temporary, closed at the end of this statement, so the lines are on disk
  // before load_results opens the file.
  std::ofstream(file) << "load questionnaire fresh 64 100 0 1 5 9 2 3\n"
                         "slots_host_per_slot_kib 5.25\n"
                         "open_close_ms_10 0.5\n"
                         "hostcpu fresh 64 0.25\n"
                         "two_numbers 1 2\n"
                         "no_number x\n";
  const Results r = load_results("", "", "", "", file.string());
  // Everything has been read into `r` by now, and removing the file before the checks leaves
  // nothing behind if one fails.
  std::filesystem::remove(file);
  EXPECT_EQ(r.host.figure("slots_host_per_slot_kib"), 5.25);
  EXPECT_EQ(r.host.figure("open_close_ms_10"), 0.5);
  // A line counts as a single figure only with exactly one number after its name; two numbers or a
  // word are passed over without upsetting the lines around them.
  EXPECT_FALSE(r.host.figure("two_numbers").has_value());
  EXPECT_FALSE(r.host.figure("no_number").has_value());
  EXPECT_FALSE(r.host.figure("load").has_value());
  EXPECT_FALSE(r.host.figure("slots_10000_host_mib").has_value());
  EXPECT_EQ(r.host.stages.size(), 1u);
  // The key joins the connection kind and the number of callers, the same form the page test below
  // fills in.
  EXPECT_EQ(r.host.host_cpu.at("fresh 64"), 0.25);
  EXPECT_FALSE(r.host.figure("hostcpu").has_value());
}

TEST(HostPageTest, TheHostThreadsTimeIsPerQuestionnaireWithItsShareOfTheStage) {
  Results r;
  // The questionnaire stage lasts 2 s and the static one 1 s, so a share taken from the wrong
  // stage would show as 50% instead of 25%.
  r.host.stages = {stage("questionnaire", 64, 1000, 2, 5), stage("static", 64, 3000, 1, 1)};
  r.host.host_cpu["fresh 64"] = 0.5;  // 0.5 ms per questionnaire, busy a quarter of the 2 s
  std::ostringstream page;
  host_section(page, r);
  // Checks the whole cell: 0.5 s over 1,000 questionnaires is 0.500 ms, and 0.5 s of 2 s is 25%.
  EXPECT_NE(page.str().find("| 0.500 (25%) |"), std::string::npos) << page.str();
}

}  // namespace
