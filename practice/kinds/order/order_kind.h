// The order of operations: two or three operations with and without brackets ("3 + 4 × 2",
// "(12 − 4) ÷ 2", "18 − 6 ÷ 3 × 2"), no negative or fractional step unless asked.
#pragma once

#include "practice/kinds/problem_kind.h"

namespace sumforge::practice {

const ProblemKind& order_kind();

}  // namespace sumforge::practice
