// Mixed numbers: "2 1/3 + 1 3/4", "3 1/2 − 1 2/3", "1 1/2 × 3", with the whole parts' range and the
// denominators' settings of fractions (practice/kinds/fraction/fraction_kind.h); the key gives
// mixed numbers.
#pragma once

#include "practice/kinds/problem_kind.h"

namespace sumforge::practice {

const ProblemKind& mixed_kind();

}  // namespace sumforge::practice
