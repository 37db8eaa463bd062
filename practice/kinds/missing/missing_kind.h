// Missing numbers: "□ + 7 = 12", "15 − □ = 8", "□ × 6 = 42", "56 ÷ □ = 7", the box first, second,
// in the result or in any of them (mixed), with the operands' ranges, places and rules of the four
// operations; and partitions, "956 = 900 + □ + 6". A problem is one of the operation's problems
// (practice/problem_space.h: 3 + 4 and 4 + 3 are one, printed either way round) with the box in
// one of its places.
#pragma once

#include "practice/kinds/problem_kind.h"

namespace sumforge::practice {

const ProblemKind& missing_kind();

}  // namespace sumforge::practice
