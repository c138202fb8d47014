// One stage of load: `concurrency` callers at a time, each running visits one
// after another until `count` visits have started or `seconds` have passed.
// A visit gives how long its measured parts took, or nothing if it failed.
#pragma once

#include <functional>
#include <optional>
#include <vector>

struct VisitTimes {
  double whole = 0;  // seconds, first request to last answer
  double part = 0;   // seconds of the one request the visit singles out
};

using Visit = std::function<std::optional<VisitTimes>(unsigned n)>;

struct StageResult {
  unsigned concurrency = 0;
  std::vector<unsigned> done;  // the numbers of the visits that completed
  std::vector<double> whole;   // seconds, one per completed visit
  std::vector<double> part;
  unsigned failed = 0;
  double wall = 0;  // seconds, first visit started to last one ended
};

// Visits are numbered from `first` on, so numbers never repeat in a run.
StageResult run_stage(const Visit& visit, unsigned first, unsigned concurrency, unsigned count, double seconds);

// The nearest-rank percentile p (0.5, 0.99) of the values; 0 when empty.
double percentile(std::vector<double> values, double p);
