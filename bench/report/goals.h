// The goals table at the top of the benchmarks page: each goal the engine and
// the host are held to, with what this run measured and whether it is met.
#pragma once

#include "results.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct Goal {
  std::string measure;      // what is measured
  std::string figure;       // what this run measured, "not measured" when it has no figure
  std::string goal;         // the goal, in words
  std::optional<bool> met;  // none when not measured
  std::string unmet = {};   // said under the table when the goal is not met, if anything
};

std::vector<Goal> goals(const Results& r);
void goals_table(std::ostream& out, const Results& r);
