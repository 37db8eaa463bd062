// Multiplications under a carrying rule that counts the whole written method, where both factors
// may have two digits or more (practice/problem_space.h).
#pragma once

#include <cstdint>
#include <memory>

#include "practice/description.h"
#include "practice/space_part.h"

namespace sumforge::practice {

// The pairs of a first factor in `first` and a second in `second` (scaled: multiples of `scale`)
// whose comparison the bits of `comparisons` allow and whose written multiplication keeps `carry`
// (yes or no). One of the intervals has at most kMostCarryFactors values.
std::unique_ptr<ProblemSpace::Part> long_products(parts::Interval first, parts::Interval second, std::int64_t scale,
                                                  unsigned comparisons, Carrying carry);

}  // namespace sumforge::practice
