// Place value: multiplying and dividing by 10, 100 and 1000 ("3.4 × 100", "560 ÷ 100",
// "0.7 ÷ 10"), and composing a number from its places ("4000 + 300 + 6", "7 + 0.3 + 0.05").
#pragma once

#include "practice/kinds/problem_kind.h"

namespace sumforge::practice {

const ProblemKind& place_value_kind();

}  // namespace sumforge::practice
