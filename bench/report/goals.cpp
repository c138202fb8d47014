// The engine's goals are ratios to the plain C floor of the same work, at
// 10,000 lines; the host's are rates, latencies and memory of `ventarw serve`,
// and its slot figures come from whatever keys the host's file holds.
#include "goals.h"

#include "figures.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Columns: what is measured, part, workload, the floor it is held to, goal
// (engine/floor at most).
struct EngineGoal {
  // Printed as the row's first cell. The three names below it are joined by case_name into the
  // timing keys, for example process/engine/mix/10000 and process/cfloor/mix/10000, so they must
  // match the results' spelling or the row turns unmeasured.
  const char* measure;
  const char* part;
  const char* workload;
  const char* floor;
  // Inclusive: a median of exactly 1.5 still meets the goal.
  double most;
};
// clang-format off
constexpr EngineGoal kEngineGoals[] = {
  {"Process, every command, 10,000 lines, against the C floor",                      "process", "mix/10000",     "cfloor",    1.5},
  {"Process, without list commands, 10,000 lines, against the C floor",             "process", "nolists/10000", "cfloor",    1.5},
  {"Dialog, every command, 10,000 lines, against the C floor with EL's flushes",     "dialog",  "mix/10000",     "cfloor_el", 1.5},
  {"Dialog, without list commands, 10,000 lines, against the C floor with EL's flushes", "dialog", "nolists/10000", "cfloor_el", 1.5},
};
// clang-format on

// The rate at 256 callers that the host's goal multiplies, as the page showed
// it at the commit named.
constexpr double kBaselineRate = 448;
// Only printed, in the load goal's text. It says where kBaselineRate was measured, so the two have
// to change together.
constexpr const char* kBaselineCommit = "e3cb164";
// 4 x 448 makes 1,792 questionnaires per second the lowest rate that passes.
constexpr double kRateFactor = 4;
// Exclusive, unlike the other limits: a p50 of exactly 200 ms misses the goal.
constexpr double kP50Below = 200;        // ms, 256 callers
constexpr double kStaticVisitsMost = 3;  // a questionnaire's time in static visits, 64 callers
constexpr double kSlotKibMost = 6.5;     // the host's own memory per open slot
// Close to the per-slot limit taken 10,000 times: 6.5 KiB x 10,000 is about 63.5 MiB. Loosening
// one without the other leaves the tighter of them deciding.
constexpr double kSlotsMibMost = 64;     // 10,000 slots
constexpr double kOpenCloseGrowth = 2;   // at most this many times the cost at 10 slots: within timing noise

// Used both as the figure and in the "met" column, so a row without data reads the same in both
// cells.
const char* const kNotMeasured = "not measured";

// Leaves `met` empty rather than false, which keeps a run that skipped a benchmark from being
// reported as one that failed its goal.
Goal unmeasured(std::string measure, std::string goal) {
  return Goal{std::move(measure), kNotMeasured, std::move(goal), {}};
}

// The verdict rests on the median of the per-round wall ratios alone; the lowest and highest
// rounds are shown so that a reader can judge the noise. Without both timings there is no ratio
// and the row is unmeasured.
Goal engine_goal(const Results& r, const EngineGoal& g) {
  const std::string goal = "at most " + fixed(g.most, 1) + "x";
  const std::string engine = case_name(g.part, "engine", g.workload);
  const std::string floor = case_name(g.part, g.floor, g.workload);
  const Ratio wall = wall_ratio(r.timing(engine), r.timing(floor));
  if (!wall.known) return unmeasured(g.measure, goal);
  // Optional extra text: a run without instruction counts still gets its verdict from the wall
  // time.
  const std::optional<double> instructions = instruction_ratio_of(r, engine, floor);
  return Goal{g.measure,
              fixed(wall.median, 2) + "x wall (rounds " + fixed(wall.low, 2) + "–" + fixed(wall.high, 2) + ")" +
                  (instructions ? ", " + fixed(*instructions, 2) + "x instructions" : ""),
              goal, wall.median <= g.most};
}

// Questionnaires or visits per second. A stage with no wall time gives 0 instead of a division by
// zero, and static_goal tests for that 0 before it divides by a rate.
double rate(const HostStage& s) { return s.wall > 0 ? s.done / s.wall : 0; }

// Compares two stages of the same run, both with fresh connections and 64 callers, so the
// machine's speed largely cancels out.
Goal static_goal(const Results& r) {
  const std::string measure =
      "a whole questionnaire through `ventarw serve` against a static visit of as many requests, 64 callers";
  const std::string goal = "at most " + fixed(kStaticVisitsMost, 0) + "x";
  const HostStage* q = r.host.stage("questionnaire", "fresh", 64);
  const HostStage* s = r.host.stage("static", "fresh", 64);
  if (q == nullptr || s == nullptr || rate(*q) == 0) return unmeasured(measure, goal);
  // Time per visit is the inverse of the rate, hence static over questionnaire: 300 static
  // visits/s against 100 questionnaires/s is 3x the time. The unrounded ratio is judged, so 3.01
  // fails.
  const double times = rate(*s) / rate(*q);
  return Goal{measure, fixed(times, 1) + "x a static visit's time", goal, times <= kStaticVisitsMost,
              "A questionnaire's entry-point calls run one at a time on the host thread, while static visits "
              "spread over every processor: what that thread spends per questionnaire, and what is left of it "
              "once the module's own work is taken off, is in [scaling.md](scaling.md#what-bounds-one-process)."};
}

// Rate and p50 must both hold: 1,800/s with a p50 of 199 ms passes, while the same rate at 200 ms
// fails.
Goal load_goal(const Results& r) {
  const std::string measure = "256 callers at once";
  const std::string goal = "at least " + grouped(kRateFactor * kBaselineRate) + " questionnaires/s (" +
                           fixed(kRateFactor, 0) + "x the " + grouped(kBaselineRate) + "/s measured at commit " +
                           kBaselineCommit + "), p50 under " + fixed(kP50Below, 0) + " ms";
  const HostStage* q = r.host.stage("questionnaire", "fresh", 256);
  if (q == nullptr) return unmeasured(measure, goal);
  return Goal{measure, short_number(rate(*q)) + " questionnaires/s, p50 " + short_number(q->p50_ms) + " ms", goal,
              rate(*q) >= kRateFactor * kBaselineRate && q->p50_ms < kP50Below};
}

// Judges the host's own memory only. The lists' figure is added to the text when present, but it
// neither changes the verdict nor makes a row measured by itself.
Goal slot_goal(const Results& r) {
  const std::string measure = "resident memory of the host per open slot, beyond the module's connection lists";
  const std::string goal = "at most " + fixed(kSlotKibMost, 1) + " KiB";
  const std::optional<double> host = r.host.figure("slots_host_per_slot_kib");
  if (!host) return unmeasured(measure, goal);
  const std::optional<double> lists = r.host.figure("slots_lists_per_slot_kib");
  return Goal{measure,
              short_number(*host) + " KiB" + (lists ? " (the lists: " + short_number(*lists) + " KiB more)" : ""), goal,
              *host <= kSlotKibMost};
}

Goal slots_goal(const Results& r) {
  const std::string measure = "10,000 slots open, the host's own memory";
  const std::string goal = "at most " + fixed(kSlotsMibMost, 0) + " MiB";
  const std::optional<double> mib = r.host.figure("slots_10000_host_mib");
  if (!mib) return unmeasured(measure, goal);
  return Goal{measure, short_number(*mib) + " MiB", goal, *mib <= kSlotsMibMost};
}

Goal open_close_goal(const Results& r) {
  const std::string measure = "opening and closing a session at 10, 1,000 and 10,000 slots open";
  const std::string goal = "the same at 10,000 slots as at 10 (at most " + fixed(kOpenCloseGrowth, 0) + "x)";
  const std::optional<double> at[] = {r.host.figure("open_close_ms_10"), r.host.figure("open_close_ms_1000"),
                                      r.host.figure("open_close_ms_10000")};
  // All three figures are needed, since the lines below dereference each of them without another
  // check.
  if (std::any_of(std::begin(at), std::end(at), [](const std::optional<double>& v) { return !v; }))
    return unmeasured(measure, goal);
  // The worse of the two larger counts is held to the limit, so 1 / 3 / 1 ms fails on the middle
  // figure even though 10,000 slots cost no more than 10.
  return Goal{measure, short_number(*at[0]) + " / " + short_number(*at[1]) + " / " + short_number(*at[2]) + " ms", goal,
              std::max(*at[1], *at[2]) <= kOpenCloseGrowth * *at[0]};
}

// A door is started for every caller: its start to the first screen drawn,
// against a plain C program that draws one screen, in the same run.
constexpr double kDoorStartMostMs = 20;
// Applies together with the limit in milliseconds. Against a 2 ms C program 6 ms passes and 7 ms
// fails; 21 ms against 10 ms is only 2.1x but fails on the time.
constexpr double kDoorStartTimesFloor = 3;

Goal door_goal(const Results& r) {
  const std::string measure = "`ventarw door`'s start to its first screen drawn, against a C program that draws one";
  const std::string goal =
      "at most " + fixed(kDoorStartMostMs, 0) + " ms and " + fixed(kDoorStartTimesFloor, 0) + "x the C program";
  const auto door = r.door.find("door_ms"), floor = r.door.find("floor_ms");
  // The floor becomes the divisor below, so a zero or negative reading counts as unmeasured, like
  // a missing one.
  if (door == r.door.end() || floor == r.door.end() || floor->second <= 0) return unmeasured(measure, goal);
  const double times = door->second / floor->second;
  return Goal{measure,
              short_number(door->second) + " ms, " + fixed(times, 1) + "x the C program's " +
                  short_number(floor->second) + " ms",
              goal, door->second <= kDoorStartMostMs && times <= kDoorStartTimesFloor,
              "A door's start is bound by what every `ventarw` process does before its first screen: see "
              "[doors.md](doors.md#start-up)."};
}

// The host's goals in the page's order.
constexpr Goal (*kHostGoals[])(const Results&) = {static_goal, load_goal,       slot_goal,
                                                  slots_goal,  open_close_goal, door_goal};

}  // namespace

// Engine rows come first, then the host's, each in its array's order. A row is returned for every
// goal even when nothing was measured, so a gap in the run stays visible on the page.
std::vector<Goal> goals(const Results& r) {
  std::vector<Goal> all;
  for (const EngineGoal& g : kEngineGoals) all.push_back(engine_goal(r, g));
  for (const auto host_goal : kHostGoals) all.push_back(host_goal(r));
  return all;
}

void goals_table(std::ostream& out, const Results& r) {
  // Kept in a vector because it is walked twice: once for the rows and once for the notes under
  // them.
  const std::vector<Goal> all = goals(r);
  out << "| measure | this run | goal | met |\n|---|---|---|---|\n";
  // `met` has three states, and its presence has to be tested before its value: dereferencing an
  // empty optional is undefined behaviour.
  for (const Goal& g : all)
    out << "| " << g.measure << " | " << g.figure << " | " << g.goal << " | "
        << (!g.met   ? kNotMeasured
            : *g.met ? "yes"
                     : "**no**")
        << " |\n";
  // The blank line ends the Markdown table; without it the first note would be read as another
  // row.
  out << "\n";
  // Notes wait until the table is complete, because a paragraph between rows would cut it in two.
  // An unmeasured goal gets none.
  for (const Goal& g : all)
    if (g.met && !*g.met && !g.unmet.empty()) out << g.unmet << "\n\n";
}
