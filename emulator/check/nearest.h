// The known name nearest to a misspelt one, for "did you mean" hints.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ventarw::check {

// The closest of `known` by edit distance (two neighbours swapped count as
// one slip), compared without regard to case; empty when none is close (more
// than a third of the letters differ).
std::string nearest(std::string_view word, const std::vector<std::string_view>& known);

}  // namespace ventarw::check
