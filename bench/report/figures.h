// How the benchmarks page writes its figures: numbers of about three
// significant digits, whole numbers grouped by thousands, and the ratio of two
// cases taken round by round.
#pragma once

#include "results.h"

#include <string>

std::string fixed(double v, int decimals);
// Whole numbers with thousands separated by commas.
std::string grouped(double v);
// Three significant digits or so, for times and ratios.
std::string short_number(double v);

// "process", "cfloor", "mix/100" -> "process/cfloor/mix/100"
std::string case_name(const std::string& part, const std::string& side, const std::string& workload);

// engine/floor within each round (the two ran side by side), as the median
// over the rounds with the lowest and the highest.
struct Ratio {
  double median = 0, low = 0, high = 0;
  bool known = false;
};
Ratio wall_ratio(const Timing* engine, const Timing* floor);
// "1.23 (1.10–1.40)", or "–".
std::string ratio_cell(const Ratio& r);

// Callgrind's count of one case over the other's, if both were counted.
std::optional<double> instruction_ratio_of(const Results& res, const std::string& engine, const std::string& floor);
