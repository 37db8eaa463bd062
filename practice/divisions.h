// Divisions numbered divisor by divisor without listing them (practice/problem_space.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "practice/space_part.h"

namespace sumforge::practice {

// Divisions of a dividend in `dividends` by a divisor in `divisors`. Exact: the quotient (scaled)
// is at least `least_quotient` and is never `skipped_quotient`. With remainders: the quotient is
// at least `least_quotient` and the remainder above 0.
std::unique_ptr<ProblemSpace::Part> divisions(parts::Interval dividends, parts::Interval divisors, bool remainders,
                                              std::int64_t least_quotient, std::optional<std::int64_t> skipped_quotient);

}  // namespace sumforge::practice
