// Ratios are taken within each round, never of medians, so that a round that
// ran while the machine was busy slows engine and floor alike.
#include "figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// The text is built in a 64-byte buffer, so a result longer than 63 characters would be cut, not
// overflow. The other writers here go through this for their digits.
std::string fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// Rounds first, then puts a comma wherever the digits still to come are a multiple of three:
// 1234567 becomes "1,234,567".
std::string grouped(double v) {
  const std::string digits = fixed(std::round(v), 0);
  const std::size_t sign = digits[0] == '-' ? 1 : 0;
  std::string text = digits.substr(0, sign);
  for (std::size_t i = sign; i < digits.size(); ++i) {
    // Comparing with sign keeps a comma from coming before the first digit, so -123456 gives
    // "-123,456" and not "-,123,456".
    if (i > sign && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string short_number(double v) {
  if (v >= 1000) return grouped(v);
  if (v >= 100) return fixed(v, 0);
  if (v >= 10) return fixed(v, 1);
  return fixed(v, 2);
}

std::string case_name(const std::string& part, const std::string& side, const std::string& workload) {
  return part + "/" + side + "/" + workload;
}

// Rounds are paired by index up to the shorter list, and a pair with a time of zero or less is
// dropped. With no pair left, known stays false.
Ratio wall_ratio(const Timing* engine, const Timing* floor) {
  Ratio r;
  if (engine == nullptr || floor == nullptr) return r;
  std::vector<double> rounds;
  for (std::size_t i = 0; i < std::min(engine->ns.size(), floor->ns.size()); ++i)
    if (engine->ns[i] > 0 && floor->ns[i] > 0) rounds.push_back(engine->ns[i] / floor->ns[i]);
  if (rounds.empty()) return r;
  r.median = median(rounds);
  r.low = *std::min_element(rounds.begin(), rounds.end());
  r.high = *std::max_element(rounds.begin(), rounds.end());
  r.known = true;
  return r;
}

std::string ratio_cell(const Ratio& r) {
  if (!r.known) return "–";
  return fixed(r.median, 2) + " (" + fixed(r.low, 2) + "–" + fixed(r.high, 2) + ")";
}

std::optional<double> instruction_ratio_of(const Results& res, const std::string& engine, const std::string& floor) {
  const auto e = res.instructions_of(engine);
  const auto f = res.instructions_of(floor);
  // A floor count of zero counts as not measured, which keeps the division below defined.
  if (!e || !f || *f == 0) return std::nullopt;
  return *e / *f;
}
